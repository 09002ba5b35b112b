// Starts the watched program with a chosen show command, the way a shortcut
// set to "maximised" or "minimised" does; with a console of its own, the way
// the Explorer starts a console program (the Explorer has no console).
#pragma once

#include <windows.h>

#include <string>

namespace driver {

// show < 0: no show command (STARTF_USESHOWWINDOW not set).
bool Launch(const std::wstring& commandLine, int show, bool newConsole,
            PROCESS_INFORMATION& process);

} // namespace driver
