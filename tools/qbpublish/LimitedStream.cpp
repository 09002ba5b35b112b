/*
 * Checks where a write would end before passing it on; with a limit of 100, ending at 100 passes
 * and 101 raises.
 */
#include "LimitedStream.h"

#include "PublishError.h"

#include <string>

void CheckBookSize(int64_t size, int64_t limit) {
    if (size > limit)
        throw EPublishError("the published book would be larger than " + std::to_string(limit) +
                            " bytes, the most the player can read");
}

int32_t TLimitedStream::Write(const void* buffer, int32_t count) {
    CheckFits(FInner.Position() + count);
    return FInner.Write(buffer, count);
}
