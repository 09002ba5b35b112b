#include "ZipRecords.h"

namespace {

void Put16(std::string& out, uint16_t v) {
    out += char(v & 0xFF);
    out += char(v >> 8);
}

void Put32(std::string& out, uint32_t v) {
    Put16(out, uint16_t(v & 0xFFFF));
    Put16(out, uint16_t(v >> 16));
}

} // namespace

std::string EncodeCrcAndSizes(const MemberRecord& m) {
    std::string out;
    Put32(out, m.crc);
    Put32(out, m.compressedSize);
    Put32(out, m.uncompressedSize);
    return out;
}

std::string EncodeDataDescriptor(const MemberRecord& m) {
    std::string out;
    Put32(out, ZipFormat::DataDescriptorSignature);
    return out + EncodeCrcAndSizes(m);
}

namespace {

// The fields both records hold in the same order, from the version needed
// to the extra field's length.
void PutSharedFields(std::string& out, const MemberRecord& m) {
    Put16(out, m.versionNeeded);
    Put16(out, m.flags);
    Put16(out, m.method);
    Put32(out, m.dosDateTime);
    out += EncodeCrcAndSizes(m);
    Put16(out, uint16_t(m.name.size()));
    Put16(out, 0); // extra field length
}

} // namespace

std::string EncodeLocalHeader(const MemberRecord& m) {
    std::string out;
    Put32(out, ZipFormat::LocalSignature);
    PutSharedFields(out, m);
    return out + m.name;
}

std::string EncodeCentralRecord(const MemberRecord& m) {
    std::string out;
    Put32(out, ZipFormat::CentralSignature);
    Put16(out, m.versionMadeBy);
    PutSharedFields(out, m);
    Put16(out, 0); // comment length
    Put16(out, 0); // disk number start
    Put16(out, 0); // internal attributes: binary
    Put32(out, m.externalAttributes);
    Put32(out, m.localHeaderOffset);
    return out + m.name;
}

std::string EncodeEndRecord(uint16_t entries, uint32_t directorySize, uint32_t directoryOffset) {
    std::string out;
    Put32(out, ZipFormat::EndSignature);
    Put16(out, 0); // this disk
    Put16(out, 0); // disk of the central directory
    Put16(out, entries);
    Put16(out, entries);
    Put32(out, directorySize);
    Put32(out, directoryOffset);
    Put16(out, 0); // comment length
    return out;
}
