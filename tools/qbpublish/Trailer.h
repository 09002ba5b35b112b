// Writing the trailer at the end of a published book; its syntax and the
// test whether a file carries a book are the reader's (unzip/BookTrailer.h).
#pragma once

#include "unzip/BookTrailer.h"

#include <cstdint>
#include <string>

// The offset as ten decimal digits padded with '0' on the left.
// Raises EPublishError for a value that ten digits or the player cannot hold.
std::string FormatTrailer(int64_t offset);
