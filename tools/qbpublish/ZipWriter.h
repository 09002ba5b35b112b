// Writes a ZIP archive of deflated members into a stream, starting at the
// stream's current position: every offset it records counts from that first
// byte, so the archive stays valid however much precedes it in the file.
// Classic records only (no Zip64): at most 65535 members, offsets and sizes
// below 4 GiB.
#pragma once

#include "BookFiles.h"
#include "ZipRecords.h"

#include "base/Streams.h"

#include <cstdint>
#include <string>
#include <vector>

class TZipWriter {
public:
    explicit TZipWriter(TStream& out);

    // Deflates everything source holds from its current position to its end
    // as the member name ('/' separators), with an MS-DOS date/time and
    // external attributes as given. Raises EPublishError past the limits above.
    const MemberRecord& AddMember(const std::string& name, uint32_t dosDateTime,
                                  uint32_t externalAttributes, TStream& source);
    // Copies a member's stored data as it is (count = compressedSize bytes from
    // source at data.dataOffset) with its method, flags, CRC and sizes; a data
    // descriptor follows when flag bit 3 says the member has one.
    const MemberRecord& AddCopiedMember(const std::string& name, uint32_t dosDateTime,
                                        uint32_t externalAttributes, const CopiedData& data,
                                        TStream& source);
    // The central directory and the end record. Nothing may be added afterwards.
    void Finish();

    int64_t ArchiveStart() const { return FStart; }
    const std::vector<MemberRecord>& Members() const { return FMembers; }

private:
    uint32_t Offset32(int64_t position) const; // from the archive's start
    void DeflateData(TStream& source, MemberRecord& m);
    void PatchLocalHeader(int64_t headerAt, const MemberRecord& m);
    MemberRecord StartMember(const std::string& name, uint32_t dosDateTime,
                             uint32_t externalAttributes);

    TStream& FOut;
    int64_t FStart;
    std::vector<MemberRecord> FMembers;
    bool FFinished = false;
};
