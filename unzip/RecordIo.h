// Reading a record's bytes from a stream that may hand them out in pieces.
#pragma once

#include "base/Streams.h"

#include <cstdint>

// Reads until Count bytes arrived or the stream gives no more; returns how
// many arrived. Never raises for lack of data.
inline int32_t ReadUpTo(TStream* Stream, void* Buffer, int32_t Count) {
    int32_t total = 0;
    while (total < Count) {
        int32_t got = Stream->Read(static_cast<uint8_t*>(Buffer) + total, Count - total);
        if (got <= 0)
            break;
        total += got;
    }
    return total;
}
