// The names Windows opens as devices in every folder. The reader refuses them
// as member names and the book server as request names, on every system
// alike, so that an archive extracts and a book is served the same way
// everywhere.
#pragma once

#include <string>

// CON, PRN, AUX, NUL, CONIN$, CONOUT$, CLOCK$, COM0-COM9 and LPT0-LPT9 (also
// with the superscript digits 1, 2 and 3, as the byte of code page 1252 or in
// UTF-8), in any letter case, with an extension or a stream after it, and
// with spaces before those, which Windows drops.
bool IsDeviceName(const std::string& component);
