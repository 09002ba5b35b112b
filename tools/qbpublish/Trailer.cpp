/*
 * Turns the payload offset into the fixed-width digits that end a published book: 1234 becomes
 * "0000001234".
 */
#include "Trailer.h"

#include "PublishError.h"

std::string FormatTrailer(int64_t offset) {
    if (offset <= 0 || offset > 2147483647)
        throw EPublishError("payload offset " + std::to_string(offset) +
                            " cannot be written as the trailer");
    std::string digits = std::to_string(offset);
    return std::string(size_t(kTrailerLength) - digits.size(), '0') + digits;
}
