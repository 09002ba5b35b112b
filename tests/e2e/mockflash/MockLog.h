// The call record of the stand-in control: one line per call, appended to
// the file named by the environment variable QB_MOCKFLASH_LOG.
//
// Line format (fields separated by tabs, the first is a time stamp in
// milliseconds since 1601 from the system clock, so that the driver's events
// and these lines share one time base):
//     <ms> <event> [<field>...]
// The test harness (tests/e2e/harness/mocklog.py) parses exactly this.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace mockflash {

// Appends one line; does nothing when the variable is not set. Opens and
// closes the file every time so that a crash of the host loses nothing and
// the harness may read the file while the host runs.
void LogLine(const std::vector<std::string>& fields);

std::string Utf8(const wchar_t* text, int length = -1);
std::string RectText(const RECT& r); // "left top right bottom"

} // namespace mockflash
