// The system's standard message box icons drawn over a given background, as
// references for the icon the harness cuts out of a screenshot of a box.
#pragma once

#include <windows.h>

#include <string>

namespace driver {

// {"event": "icons", "size": n, "hand": hex, "exclamation": hex,
//  "asterisk": hex, "question": hex}: n x n pixels, rows top down, three
//  bytes (red, green, blue) per pixel.
std::string IconsJson(COLORREF background);

} // namespace driver
