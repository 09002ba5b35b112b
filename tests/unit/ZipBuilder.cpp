/*
 * Turns a list of members into the bytes of one ZIP archive. Build is the centre: it prepares each
 * member (compress, checksum, encrypt), appends local header, data and optional descriptor, then
 * the central directory and the end records, all to one growing string. Because of that, the
 * string's length just before an append is the offset of the record to come, and Build stores
 * these lengths in the fields that the accessors read. The offsets describe the last Build only,
 * so a test builds first and asks afterwards. Free helpers at the end of the chain do the
 * little-endian packing, the raw deflate and the traditional cipher.
 */
#include "ZipBuilder.h"

#include "TestSupport.h"

#include <zlib.h>

#include <stdexcept>

namespace {

constexpr uint32_t kLocalSig = 0x04034B50, kCentralSig = 0x02014B50, kEndSig = 0x06054B50,
                   kDescriptorSig = 0x08074B50, kZip64EndSig = 0x06064B50,
                   kZip64LocatorSig = 0x07064B50;
// In a narrow size, count or offset field, all ones sends the reader to the Zip64 value instead.
constexpr uint32_t kEscape32 = 0xFFFFFFFF;
constexpr uint16_t kEscape16 = 0xFFFF;

// Shifts, not a memory copy, put the low byte first, so the result does not depend on the byte
// order of the host.
void Append16(std::string& out, uint16_t v) {
    out += char(v & 0xFF);
    out += char(v >> 8);
}
void Append32(std::string& out, uint32_t v) {
    Append16(out, uint16_t(v));
    Append16(out, uint16_t(v >> 16));
}
void Append64(std::string& out, uint64_t v) {
    Append32(out, uint32_t(v));
    Append32(out, uint32_t(v >> 32));
}

// Seed 0 starts a fresh checksum; empty data gives 0, which is what a folder entry carries.
uint32_t Crc32Of(const std::string& data) {
    return uint32_t(crc32(0, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size())));
}

// The traditional cipher's three keys.
struct CipherKeys {
    uint32_t k0 = 0x12345678, k1 = 0x23456789, k2 = 0x34567890;
    // One table step without the inversion before and after that crc32() applies, so calling
    // crc32() here would give different keys.
    static uint32_t CrcByte(uint32_t crc, uint8_t b) {
        const z_crc_t* table = get_crc_table();
        return uint32_t(table[(crc ^ b) & 0xFF]) ^ (crc >> 8);
    }
    // The order matters: k1 takes the low byte of the new k0, and k2 the top byte of the new k1.
    // The keys advance on plain bytes, never on encrypted ones.
    void Update(uint8_t plain) {
        k0 = CrcByte(k0, plain);
        k1 = (k1 + (k0 & 0xFF)) * 134775813u + 1;
        k2 = CrcByte(k2, uint8_t(k1 >> 24));
    }
    // Reads k2 without changing it. With the starting k2 of 0x34567890, t is 0x7892, the product
    // with 0x7893 ends in 0xABD6, and the stream byte is 0xAB.
    uint8_t Stream() const {
        uint32_t t = (k2 | 2) & 0xFFFF; // a 32-bit product: no signed overflow
        return uint8_t((t * (t ^ 1)) >> 8);
    }
    // The stream byte is taken before Update, since a decryptor knows the plain byte only after
    // undoing the XOR.
    uint8_t Encrypt(uint8_t plain) {
        uint8_t c = plain ^ Stream();
        Update(plain);
        return c;
    }
};

} // namespace

std::string RawDeflate(const std::string& data, int level) {
    z_stream z{};
    // Negative window bits make zlib leave out its header and trailer, as ZIP members require.
    if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    // There is no output loop, so the buffer must hold the whole result of a single Z_FINISH call;
    // deflateBound gives that limit for this level.
    std::string out(deflateBound(&z, uLong(data.size())) + 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(&out[0]);
    z.avail_out = uInt(out.size());
    int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    // Runs before the result is checked, so the zlib state is freed on the failing path too.
    deflateEnd(&z);
    if (rc != Z_STREAM_END)
        throw std::runtime_error("deflate did not finish");
    return out;
}

std::string TraditionalEncrypt(const std::string& data, const std::string& password,
                               uint8_t check) {
    // One key state runs through password, header and data in that order. The 12 header bytes
    // therefore change how the data is encrypted, and the result is 12 bytes longer than the
    // input.
    CipherKeys keys;
    for (char c : password)
        keys.Update(uint8_t(c));
    std::string out;
    out.reserve(12 + data.size());
    // Fixed bytes (0xA5, then 0x80, and so on) instead of random ones keep built archives the same
    // from run to run.
    for (int i = 0; i < 11; ++i)
        out += char(keys.Encrypt(uint8_t(0xA5 ^ (i * 37))));
    out += char(keys.Encrypt(check));
    for (char c : data)
        out += char(keys.Encrypt(uint8_t(c)));
    return out;
}

void PutLe16(std::string& bytes, size_t offset, uint16_t value) {
    // The higher index is checked first, so a field that runs past the end throws before a byte is
    // changed.
    bytes.at(offset + 1) = char(value >> 8);
    bytes[offset] = char(value & 0xFF);
}
void PutLe32(std::string& bytes, size_t offset, uint32_t value) {
    // High half first for the same reason: its check covers the last of the four bytes.
    PutLe16(bytes, offset + 2, uint16_t(value >> 16));
    PutLe16(bytes, offset, uint16_t(value));
}
uint16_t GetLe16(const std::string& bytes, size_t offset) {
    // Without the uint8_t casts, a char of 0x80 or above could be sign-extended and fill the upper
    // bits with ones.
    return uint16_t(uint8_t(bytes.at(offset)) | (uint8_t(bytes.at(offset + 1)) << 8));
}
uint32_t GetLe32(const std::string& bytes, size_t offset) {
    return GetLe16(bytes, offset) | (uint32_t(GetLe16(bytes, offset + 2)) << 16);
}

int ZipBuilder::Add(ZipMember member) {
    // The index is the position in FMembers; SetCentralOrder and the per-member accessors use the
    // same number.
    FMembers.push_back(std::move(member));
    return int(FMembers.size()) - 1;
}

int ZipBuilder::AddStored(const std::string& name, const std::string& data) {
    ZipMember m;
    m.name = name;
    m.data = data;
    m.method = 0;
    return Add(m);
}

int ZipBuilder::AddDeflated(const std::string& name, const std::string& data) {
    // The method stays at its default of 8; compression waits until Build.
    ZipMember m;
    m.name = name;
    m.data = data;
    return Add(m);
}

int ZipBuilder::AddFolder(const std::string& name) {
    ZipMember m;
    m.name = name;
    m.method = 0;
    m.externalAttributes = 0x10;
    return Add(m);
}

void ZipBuilder::SetLeadingData(const std::string& data, bool adjustOffsets) {
    FLeading = data;
    FAdjustOffsets = adjustOffsets;
}

ZipBuilder::Written ZipBuilder::Prepare(const ZipMember& m) const {
    Written w;
    // Only method 8 without raw is deflated here; a method other than 0 and 8 counts as already
    // compressed.
    bool rawBytes = m.raw || (m.method != 0 && m.method != 8);
    w.bytes = rawBytes ? m.data : m.method == 8 ? RawDeflate(m.data) : m.data;
    // The checksum covers m.data as given. For ready-made compressed bytes that is not the
    // checksum of the expanded content, so such a member needs crc and uncompressedSize set to
    // have truthful headers.
    w.crc = m.crc >= 0 ? uint32_t(m.crc) : Crc32Of(m.data);
    w.size = m.uncompressedSize >= 0 ? uint64_t(m.uncompressedSize) : m.data.size();
    w.flags = m.flags;
    if (m.dataDescriptor)
        w.flags |= 0x0008;
    if (!m.password.empty()) {
        w.flags |= 0x0001;
        // With a descriptor the local header has no CRC to compare with, so the time serves
        // instead: 0x5A8F6B2C gives 0x6B.
        uint8_t check = m.dataDescriptor ? uint8_t(m.dosTime >> 8) : uint8_t(w.crc >> 24);
        w.bytes = TraditionalEncrypt(w.bytes, m.password, check);
    }
    return w;
}

void ZipBuilder::AppendLocal(std::string& out, const ZipMember& m, const Written& w) const {
    const std::string& name = m.localName.empty() ? m.name : m.localName;
    std::string extra;
    // The block lists the uncompressed size first, the reverse of the header's own order below.
    // Its 16 bytes are two 64-bit values.
    if (m.zip64) {
        Append16(extra, 1);
        Append16(extra, 16);
        Append64(extra, m.dataDescriptor ? 0 : w.size);
        Append64(extra, m.dataDescriptor ? 0 : w.bytes.size());
    }
    extra += m.localExtra;
    Append32(out, kLocalSig);
    Append16(out, m.versionNeeded);
    Append16(out, w.flags);
    Append16(out, m.method);
    Append32(out, m.dosTime);
    Append32(out, m.dataDescriptor ? 0 : w.crc);
    // zip64 is tested before dataDescriptor: with both set, the fields hold all ones and the zeros
    // go into the block.
    uint32_t packed = m.zip64 ? kEscape32 : m.dataDescriptor ? 0 : uint32_t(w.bytes.size());
    uint32_t unpacked = m.zip64 ? kEscape32 : m.dataDescriptor ? 0 : uint32_t(w.size);
    Append32(out, packed);
    Append32(out, unpacked);
    Append16(out, uint16_t(name.size()));
    Append16(out, uint16_t(extra.size()));
    out += name;
    out += extra;
}

void ZipBuilder::AppendDescriptor(std::string& out, const ZipMember& m, const Written& w) const {
    if (m.descriptorSignature)
        Append32(out, kDescriptorSig);
    Append32(out, w.crc);
    // Sizes here are 64 bits wide exactly when the member has zip64 set, and the compressed size
    // comes first.
    if (m.zip64) {
        Append64(out, w.bytes.size());
        Append64(out, w.size);
    } else {
        Append32(out, uint32_t(w.bytes.size()));
        Append32(out, uint32_t(w.size));
    }
}

void ZipBuilder::AppendCentral(std::string& out, const ZipMember& m, const Written& w,
                               uint64_t offset) const {
    std::string extra;
    if (m.zip64) {
        Append16(extra, 1);
        // 24 bytes, one value more than the local block: the offset exists only in central
        // records.
        Append16(extra, 24);
        Append64(extra, w.size);
        Append64(extra, w.bytes.size());
        Append64(extra, offset);
    }
    extra += m.centralExtra;
    Append32(out, kCentralSig);
    Append16(out, m.versionMadeBy);
    Append16(out, m.versionNeeded);
    Append16(out, w.flags);
    Append16(out, m.method);
    Append32(out, m.dosTime);
    Append32(out, w.crc);
    Append32(out, m.zip64 ? kEscape32 : uint32_t(w.bytes.size()));
    Append32(out, m.zip64 ? kEscape32 : uint32_t(w.size));
    Append16(out, uint16_t(m.name.size()));
    Append16(out, uint16_t(extra.size()));
    Append16(out, uint16_t(m.comment.size()));
    Append16(out, m.diskNumberStart);
    Append16(out, m.internalAttributes);
    Append32(out, m.externalAttributes);
    Append32(out, m.zip64 ? kEscape32 : uint32_t(offset));
    out += m.name;
    out += extra;
    out += m.comment;
}

bool ZipBuilder::NeedsZip64End() const {
    if (FForceZip64End)
        return true;
    for (const ZipMember& m : FMembers)
        if (m.zip64)
            return true;
    return false;
}

void ZipBuilder::AppendEnd(std::string& out, uint64_t count, uint64_t dirSize, uint64_t dirOffset) {
    // Without adjustment, stored offsets count from the first local header. The dirOffset argument
    // has had this base taken off already; the locator's offset has not.
    size_t base = FAdjustOffsets ? 0 : FLeading.size();
    bool zip64 = NeedsZip64End();
    // Reset on each build, because CentralSize() subtracts it even when no Zip64 records were
    // written.
    FZip64Size = 0;
    if (zip64) {
        FZip64EndOffset = out.size();
        Append32(out, kZip64EndSig);
        // Two versions (4), two disk numbers (8) and four 64-bit values (32) make 44.
        Append64(out, 44); // size of the rest of the record
        Append16(out, 45);
        Append16(out, 45);
        Append32(out, 0);
        Append32(out, 0);
        Append64(out, count);
        Append64(out, count);
        Append64(out, dirSize);
        Append64(out, dirOffset);
        Append32(out, kZip64LocatorSig);
        Append32(out, 0);
        Append64(out, FZip64EndOffset - base);
        Append32(out, 1);
        FZip64Size = out.size() - FZip64EndOffset;
    }
    FEndOffset = out.size();
    Append32(out, kEndSig);
    Append16(out, 0);
    Append16(out, 0);
    Append16(out, zip64 ? kEscape16 : uint16_t(count));
    Append16(out, zip64 ? kEscape16 : uint16_t(count));
    Append32(out, zip64 ? kEscape32 : uint32_t(dirSize));
    Append32(out, zip64 ? kEscape32 : uint32_t(dirOffset));
    Append16(out, uint16_t(FComment.size()));
    out += FComment;
}

std::string ZipBuilder::Build() {
    size_t base = FAdjustOffsets ? 0 : FLeading.size();
    std::string out = FLeading;
    std::vector<Written> written;
    FLocalOffsets.clear();
    FDataOffsets.clear();
    FCentralOffsets.clear();
    FMemberCrcs.clear();
    FCompressedSizes.clear();
    for (const ZipMember& m : FMembers) {
        Written w = Prepare(m);
        FLocalOffsets.push_back(out.size());
        AppendLocal(out, m, w);
        FDataOffsets.push_back(out.size());
        out += w.bytes;
        if (m.dataDescriptor)
            AppendDescriptor(out, m, w);
        FMemberCrcs.push_back(w.crc);
        FCompressedSizes.push_back(w.bytes.size());
        written.push_back(std::move(w));
    }
    std::vector<int> order = FCentralOrder;
    // An empty order means "not set", so it yields the full directory, not an empty one.
    if (order.empty())
        for (size_t i = 0; i < FMembers.size(); ++i)
            order.push_back(int(i));
    FCentralStart = out.size();
    for (int i : order) {
        FCentralOffsets.push_back(out.size());
        AppendCentral(out, FMembers.at(size_t(i)), written[size_t(i)],
                      FLocalOffsets[size_t(i)] - base);
    }
    // The directory size is worked out before the call, while the string still ends at the last
    // central record.
    AppendEnd(out, order.size(), out.size() - FCentralStart, FCentralStart - base);
    out += FTrailing;
    FSize = out.size();
    return out;
}

void ZipBuilder::Write(const std::string& path) {
    WriteFileBytes(path, Build());
}
