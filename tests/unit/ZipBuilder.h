// An in-memory ZIP writer for tests: members stored, deflated (zlib raw
// deflate) or given as ready-made bytes, optionally encrypted with the
// traditional cipher, with data descriptors, Zip64 blocks, comments, leading
// and trailing data. It writes what it is told, so a test can also ask for
// records a careful writer would never make (central records out of physical
// order or repeated, a wrong CRC, a false size). After Build() the offsets of
// every record are known, so a test can patch single fields of the result.
//
// Written independently of the reader under test: it shares no code or
// constants with unzip/, so a misread field cannot hide on both sides.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A valid MS-DOS date and time: 2025-04-15 13:25:24.
constexpr uint32_t kDefaultDosTime = 0x5A8F6B2C;

struct ZipMember {
    std::string name; // as written; folders end in '/'
    // The content. Methods 0 (stored) and 8 (deflated here) take it
    // uncompressed; with any other method, or with raw set, it is written as
    // it stands and is taken to be the compressed form.
    std::string data;
    uint16_t method = 8;
    bool raw = false;
    uint32_t dosTime = kDefaultDosTime; // time in the low half, date in the high half
    uint32_t externalAttributes = 0x20; // MS-DOS archive bit
    uint16_t internalAttributes = 0;
    uint16_t versionMadeBy = 20; // high byte: host system (0 = MS-DOS, 3 = Unix)
    uint16_t versionNeeded = 20;
    uint16_t flags = 0; // bits 0 (encrypted) and 3 (descriptor) are added as needed
    uint16_t diskNumberStart = 0;
    // Bit 3: the local header carries zero CRC and sizes, a descriptor
    // (with its optional signature) follows the data.
    bool dataDescriptor = false;
    bool descriptorSignature = true;
    // Encrypts the written bytes with the traditional cipher when not empty.
    // The check byte is the high byte of the CRC the headers carry (crc
    // below, when set), or the time's high byte with a data descriptor.
    std::string password;
    std::string comment;
    std::string localExtra;   // appended after the Zip64 block, if any
    std::string centralExtra; // appended after the Zip64 block, if any
    // Zip64: 32-bit size fields (and the central offset) hold 0xFFFFFFFF and
    // a Zip64 extra block (tag 1) carries the real values in both headers.
    bool zip64 = false;
    // Written in both headers instead of the real values when >= 0.
    int64_t crc = -1;
    int64_t uncompressedSize = -1; // required for raw data of a known expansion
    // When not empty, the local header carries this name instead of name.
    std::string localName;
};

class ZipBuilder {
public:
    // Adds a member; returns its index.
    int Add(ZipMember member);
    // Shorthands for the common cases.
    int AddStored(const std::string& name, const std::string& data);
    int AddDeflated(const std::string& name, const std::string& data);
    int AddFolder(const std::string& name); // name should end in '/'

    void SetComment(const std::string& comment) { FComment = comment; }
    // Bytes before the first local header. With adjustOffsets (what a
    // self-extractor's builder does) the central offsets and the directory
    // offset count them; without, they are relative to the first local header.
    void SetLeadingData(const std::string& data, bool adjustOffsets = true);
    void SetTrailingData(const std::string& data) { FTrailing = data; }
    // The central directory lists the members in this order (indices may
    // repeat or be left out); by default every member in the order added.
    void SetCentralOrder(const std::vector<int>& order) { FCentralOrder = order; }
    // Writes the Zip64 end record and locator even when no member needs
    // them. They are written anyway once any member has zip64 set; the
    // classic end record then holds 0xFFFF / 0xFFFFFFFF in its count, size
    // and offset fields.
    void SetZip64End(bool on) { FForceZip64End = on; }

    // The archive bytes; fills the offsets below.
    std::string Build();
    // Build() and write the bytes to path.
    void Write(const std::string& path);

    // Offsets in the last Build() result, leading data included.
    size_t LocalOffset(int i) const { return FLocalOffsets.at(size_t(i)); }
    size_t DataOffset(int i) const { return FDataOffsets.at(size_t(i)); }
    // Offset of the i-th record of the central directory (in central order).
    size_t CentralOffset(int i) const { return FCentralOffsets.at(size_t(i)); }
    size_t CentralStart() const { return FCentralStart; }
    size_t CentralSize() const { return FEndOffset - FCentralStart - FZip64Size; }
    size_t Zip64EndOffset() const { return FZip64EndOffset; } // only when written
    size_t EndOffset() const { return FEndOffset; }
    size_t Size() const { return FSize; } // trailing data included
    // What the headers say for member i: CRC and sizes as written.
    uint32_t Crc(int i) const { return FMemberCrcs.at(size_t(i)); }
    size_t CompressedSize(int i) const { return FCompressedSizes.at(size_t(i)); }

private:
    struct Written {
        std::string bytes; // the data as stored, encryption header included
        uint32_t crc = 0;
        uint64_t size = 0; // uncompressed
        uint16_t flags = 0;
    };
    Written Prepare(const ZipMember& m) const;
    void AppendLocal(std::string& out, const ZipMember& m, const Written& w) const;
    void AppendDescriptor(std::string& out, const ZipMember& m, const Written& w) const;
    void AppendCentral(std::string& out, const ZipMember& m, const Written& w,
                       uint64_t offset) const;
    void AppendEnd(std::string& out, uint64_t count, uint64_t dirSize, uint64_t dirOffset);
    bool NeedsZip64End() const;

    std::vector<ZipMember> FMembers;
    std::vector<int> FCentralOrder;
    std::string FComment, FLeading, FTrailing;
    bool FAdjustOffsets = true;
    bool FForceZip64End = false;

    std::vector<size_t> FLocalOffsets, FDataOffsets, FCentralOffsets, FCompressedSizes;
    std::vector<uint32_t> FMemberCrcs;
    size_t FCentralStart = 0, FZip64EndOffset = 0, FZip64Size = 0, FEndOffset = 0, FSize = 0;
};

// zlib raw deflate (no header, no trailer) of data.
std::string RawDeflate(const std::string& data, int level = 6);
// The traditional cipher applied to data (12-byte header first, its last
// byte = check); the other header bytes are a fixed pattern.
std::string TraditionalEncrypt(const std::string& data, const std::string& password, uint8_t check);

// Little-endian fields in a byte string, for patching built archives.
void PutLe16(std::string& bytes, size_t offset, uint16_t value);
void PutLe32(std::string& bytes, size_t offset, uint32_t value);
uint16_t GetLe16(const std::string& bytes, size_t offset);
uint32_t GetLe32(const std::string& bytes, size_t offset);
