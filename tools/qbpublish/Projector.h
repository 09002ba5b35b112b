// A Flash projector: a standalone player with one movie appended, then an
// eight-byte footer: 56 34 12 FA and the movie's length (32-bit little-endian).
#pragma once

#include "base/Streams.h"

#include <cstdint>
#include <string>

constexpr int kProjectorFooterLength = 8;

struct ProjectorMovie {
    int64_t offset = 0; // where the movie starts = the length of the player's image
    int64_t length = 0;
};

// What the end of a file says about a projector movie.
enum class ProjectorCheck {
    Found,     // movie holds where it lies
    NoFooter,  // the file does not end in the footer's signature and length
    CutShort,  // the signature stands in the last eight bytes, but not where the footer starts
    TooLong,   // the length is more than the bytes before the footer
    NotAMovie, // what the length points at does not start with FWS, CWS or ZWS
};

ProjectorCheck FindProjectorMovie(TStream& file, ProjectorMovie& movie);
