// Where a member's decoded bytes go when a tool wants no file: the CRC alone
// (a test of the archive), or a stream such as standard output. Without a
// sink the component writes files, as it always has.
#pragma once

#include <cstdint>

class TMemberSink {
public:
    virtual ~TMemberSink() = default;
    // Takes up to Count bytes and says how many it took; fewer is a failed
    // write, which ends the run with ECantWriteUCF. May raise its own error.
    virtual int32_t Write(const uint8_t* Data, int32_t Count) = 0;
};

// Keeps nothing: the decoder's running CRC and count judge the member.
class TCrcSink final : public TMemberSink {
public:
    int32_t Write(const uint8_t*, int32_t Count) override { return Count; }
};
