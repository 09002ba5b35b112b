// A stream over another that refuses to grow the file beyond a limit. The
// player reads every position as a signed 32-bit number, so a published book
// must stay below 2 GiB; the limit is a parameter so that tests can reach it
// without writing gigabytes.
#pragma once

#include "base/Streams.h"

#include <cstdint>

// The largest book the player can read: 2 GiB less one byte.
constexpr int64_t kMaxBookSize = 2147483647;

// Raises EPublishError when a book of this size passes the limit.
void CheckBookSize(int64_t size, int64_t limit);

class TLimitedStream : public TStream {
public:
    TLimitedStream(TStream& inner, int64_t limit) : FInner(inner), FLimit(limit) {}
    int32_t Read(void* buffer, int32_t count) override { return FInner.Read(buffer, count); }
    // Raises EPublishError when the write would end beyond the limit; nothing is written then.
    int32_t Write(const void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, int origin) override { return FInner.Seek(offset, origin); }
    int64_t Limit() const { return FLimit; }
    void CheckFits(int64_t size) const { CheckBookSize(size, FLimit); }

private:
    TStream& FInner;
    int64_t FLimit;
};
