/*
 * Writes a ZIP archive to a stream, member by member, and ends it with the central directory. Both
 * ways of adding a member begin in StartMember, write a local header and the data, and then put
 * the record into FMembers, from which Finish makes the directory. AddMember compresses its
 * source, while AddCopiedMember takes over data that is already compressed. Finish must come last
 * and only once. Errors leave the bytes already written in the stream.
 */
#include "ZipWriter.h"

#include "Deflater.h"
#include "PublishError.h"

#include "unzip/Crc32.h"

#include <vector>

namespace {
constexpr int32_t kReadChunk = 65536;
// The end record counts the members in 16 bits.
constexpr size_t kMaxMembers = 0xFFFF;
constexpr uint16_t kFlagMaximumCompression = 0x0002; // bits 1-2 of deflate: level 9
// All ones in a size or offset field means "see the Zip64 block", which this
// writer never makes, so the largest usable value is one less.
constexpr int64_t kMax32 = 0xFFFFFFFE;

void Require(bool ok, const std::string& message) {
    if (!ok)
        throw EPublishError(message);
}
} // namespace

// The stream must already stand where the archive begins: offsets count from here, not from the
// start of the stream.
TZipWriter::TZipWriter(TStream& out) : FOut(out), FStart(out.Position()) {}

// With FStart 1000, position 1500 gives 500. Some callers want only the check and ignore the
// result.
uint32_t TZipWriter::Offset32(int64_t position) const {
    int64_t offset = position - FStart;
    Require(offset <= kMax32, "the book is too large for a ZIP archive without Zip64 records");
    return uint32_t(offset);
}

// Checks and fills in the record but writes nothing, so a refused member leaves the stream as it
// was.
MemberRecord TZipWriter::StartMember(const std::string& name, uint32_t dosDateTime,
                                     uint32_t externalAttributes) {
    Require(!FFinished, "internal: member added after the archive was finished");
    Require(FMembers.size() < kMaxMembers, "the book has more than 65535 files");
    Require(!name.empty() && name.size() <= 0xFFFF, "file name of unusable length: " + name);
    MemberRecord m;
    m.name = name;
    m.dosDateTime = dosDateTime;
    m.externalAttributes = externalAttributes;
    // Taken before the header is written, since the directory must point at the header's first
    // byte.
    m.localHeaderOffset = Offset32(FOut.Position());
    return m;
}

const MemberRecord& TZipWriter::AddMember(const std::string& name, uint32_t dosDateTime,
                                          uint32_t externalAttributes, TStream& source) {
    MemberRecord m = StartMember(name, dosDateTime, externalAttributes);
    m.flags = kFlagMaximumCompression;
    int64_t headerAt = FOut.Position();
    // CRC and sizes are known only after the data: written as zeros, patched below.
    std::string header = EncodeLocalHeader(m);
    FOut.WriteBuffer(header.data(), int32_t(header.size()));
    DeflateData(source, m);
    PatchLocalHeader(headerAt, m);
    // Listed only now, with CRC and sizes filled in, because the directory repeats them.
    FMembers.push_back(m);
    return FMembers.back();
}

// Nothing is unpacked or recomputed: method, flags, CRC and sizes go into both records as data
// gives them.
const MemberRecord& TZipWriter::AddCopiedMember(const std::string& name, uint32_t dosDateTime,
                                                uint32_t externalAttributes, const CopiedData& data,
                                                TStream& source) {
    MemberRecord m = StartMember(name, dosDateTime, externalAttributes);
    m.versionMadeBy = data.versionMadeBy;
    m.versionNeeded = data.versionNeeded;
    m.flags = data.flags;
    m.method = data.method;
    m.crc = data.crc;
    m.compressedSize = data.compressedSize;
    m.uncompressedSize = data.uncompressedSize;
    std::string header = EncodeLocalHeader(m);
    FOut.WriteBuffer(header.data(), int32_t(header.size()));
    source.SetPosition(data.dataOffset);
    std::vector<uint8_t> buffer(kReadChunk);
    // 150000 bytes are copied as 65536, 65536 and 18928.
    for (int64_t left = data.compressedSize; left > 0;) {
        int32_t n = int32_t(left < kReadChunk ? left : kReadChunk);
        source.ReadBuffer(buffer.data(), n);
        FOut.WriteBuffer(buffer.data(), n);
        left -= n;
    }
    if (m.flags & ZipFormat::FlagDataDescriptor) { // CRC and sizes also follow the data
        std::string descriptor = EncodeDataDescriptor(m);
        FOut.WriteBuffer(descriptor.data(), int32_t(descriptor.size()));
    }
    Offset32(FOut.Position()); // the member's end must still be addressable
    FMembers.push_back(m);
    return FMembers.back();
}

void TZipWriter::DeflateData(TStream& source, MemberRecord& m) {
    std::vector<uint8_t> buffer(kReadChunk);
    TRawDeflater deflater(FOut);
    // CRC-32 starts with all ones and is inverted at the end, so an empty source gives 0.
    uint32_t crc = 0xFFFFFFFF;
    int64_t total = 0;
    for (int32_t n; (n = source.Read(buffer.data(), kReadChunk)) > 0;) {
        crc = UpdateCRC(crc, buffer.data(), size_t(n));
        total += n;
        // Tested for each chunk, so too large a file stops early and the cast of total below loses
        // nothing.
        Require(total <= kMax32, "file of 4 GiB or more: " + m.name);
        deflater.Write(buffer.data(), uint32_t(n));
    }
    // Must precede CompressedSize, as the deflater may still hold back output.
    deflater.Finish();
    Require(deflater.CompressedSize() <= kMax32, "compressed file of 4 GiB or more: " + m.name);
    m.crc = ~crc;
    m.uncompressedSize = uint32_t(total);
    m.compressedSize = uint32_t(deflater.CompressedSize());
}

void TZipWriter::PatchLocalHeader(int64_t headerAt, const MemberRecord& m) {
    int64_t end = FOut.Position();
    std::string fields = EncodeCrcAndSizes(m);
    FOut.SetPosition(headerAt + ZipFormat::Local::Crc);
    FOut.WriteBuffer(fields.data(), int32_t(fields.size()));
    // Back to the end, or the next member would overwrite this one's data.
    FOut.SetPosition(end);
}

void TZipWriter::Finish() {
    Require(!FFinished, "internal: archive finished twice");
    int64_t directoryAt = FOut.Position();
    std::string directory;
    for (const MemberRecord& m : FMembers)
        directory += EncodeCentralRecord(m);
    FOut.WriteBuffer(directory.data(), int32_t(directory.size()));
    // This also keeps the directory's size within the 32 bits it is cast to below.
    Offset32(FOut.Position()); // the directory's end must still be addressable
    std::string end = EncodeEndRecord(uint16_t(FMembers.size()), uint32_t(directory.size()),
                                      Offset32(directoryAt));
    FOut.WriteBuffer(end.data(), int32_t(end.size()));
    FFinished = true;
}
