/*
 * Works backwards from the end of a file: the last eight bytes must be the footer, and the length
 * in them must lead to the start of a movie. Besides that tail it reads just three bytes, so the
 * size of the player hardly matters.
 */
#include "Projector.h"

#include <cstring>

namespace {

const uint8_t kSignature[4] = {0x56, 0x34, 0x12, 0xFA};
constexpr int64_t kMovieHeaderLength = 8; // signature, version, the movie's own length

bool HasSignatureAt(const uint8_t* bytes, int64_t count, int64_t at) {
    return at + 4 <= count && std::memcmp(bytes + at, kSignature, 4) == 0;
}

bool IsMovieSignature(const char* s) {
    return (s[0] == 'F' || s[0] == 'C' || s[0] == 'Z') && s[1] == 'W' && s[2] == 'S';
}

} // namespace

ProjectorCheck FindProjectorMovie(TStream& file, ProjectorMovie& movie) {
    int64_t size = file.Size();
    int64_t tailLength = size < kProjectorFooterLength ? size : kProjectorFooterLength;
    uint8_t tail[kProjectorFooterLength];
    file.SetPosition(size - tailLength);
    file.ReadBuffer(tail, int32_t(tailLength));
    // With fewer than eight bytes there was no full footer to compare, so the search below starts
    // at byte 0; otherwise byte 0 has already failed and it starts at 1.
    if (tailLength < kProjectorFooterLength || !HasSignatureAt(tail, tailLength, 0)) {
        // The whole signature followed by fewer than four length bytes.
        for (int64_t at = tailLength < kProjectorFooterLength ? 0 : 1; at + 4 <= tailLength; ++at)
            if (HasSignatureAt(tail, tailLength, at))
                return ProjectorCheck::CutShort;
        return ProjectorCheck::NoFooter;
    }
    // Each byte is widened before its shift; a top byte of 0x80 or more would not fit a signed
    // int.
    uint32_t length = uint32_t(tail[4]) | uint32_t(tail[5]) << 8 | uint32_t(tail[6]) << 16 |
                      uint32_t(tail[7]) << 24;
    int64_t before = size - kProjectorFooterLength;
    // Compared in 64 bits, so a length above 2 GB stays positive.
    if (int64_t(length) > before)
        return ProjectorCheck::TooLong;
    // In a 1000-byte file with length 300, before is 992 and the movie starts at 692. Both fields
    // are set before the header test, so they are filled for NotAMovie too.
    movie.offset = before - length;
    movie.length = length;
    char header[3];
    if (length < kMovieHeaderLength)
        return ProjectorCheck::NotAMovie;
    file.SetPosition(movie.offset);
    file.ReadBuffer(header, 3);
    return IsMovieSignature(header) ? ProjectorCheck::Found : ProjectorCheck::NotAMovie;
}
