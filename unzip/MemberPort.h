// Where a member decoder meets the rest of the system: the archive bytes it
// fetches, the file it writes, and the component's events and messages.
// TUnZipper gives one over its archive and output file; tests give one over
// memory. Every call moves a whole chunk, never a single byte.
#pragma once

#include <cstdint>
#include <string>

class MemberPort {
public:
    virtual ~MemberPort() = default;
    // Up to Count of the archive's next bytes, continuing into the following
    // parts of a multi-part archive: fewer only where the archive ends.
    virtual int32_t Read(uint8_t* Buffer, int32_t Count) = 0;
    // True when the next Count bytes can be read ahead without going on into
    // another part (which may ask for a disk): a port over one piece of
    // memory or one file always can.
    virtual bool ReadsWithinPart(int64_t Count) {
        (void)Count;
        return true;
    }
    // Writes decoded bytes; returns how many were taken.
    virtual int32_t Write(const uint8_t* Data, int32_t Count) = 0;
    // Decrypts fetched data when the application does it itself (a length of
    // 0 tells it the member ended); false leaves it to the decoder's cipher.
    virtual bool DecryptByHandler(uint8_t* Buffer, int32_t Count) = 0;
    // Count bytes were written: Written of the member's Size so far.
    virtual void Progress(int64_t Written, int64_t Size, int32_t Count) = 0;
    // Before each chunk is fetched: lets the application's window respond.
    virtual void Idle() = 0;
    // A notice through the component's message routine.
    virtual void Notice(int32_t MessageID, const std::string& Text, const std::string& Caption) = 0;
};
