// Starts the watched program with a chosen show command, the way a shortcut
// set to "maximised" or "minimised" does.
#pragma once

#include <windows.h>

#include <string>

namespace driver {

// show < 0: no show command (STARTF_USESHOWWINDOW not set).
bool Launch(const std::wstring& commandLine, int show, PROCESS_INFORMATION& process);

} // namespace driver
