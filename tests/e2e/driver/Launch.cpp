/*
 * Starts a process from a full command line and hands its process and thread handles to the caller
 * through the last parameter.
 */
#include "driver/Launch.h"

#include <vector>

namespace driver {

bool Launch(const std::wstring& commandLine, int show, bool newConsole,
            PROCESS_INFORMATION& process) {
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    if (show >= 0) {
        si.dwFlags = STARTF_USESHOWWINDOW;
        si.wShowWindow = WORD(show);
    }
    // CreateProcessW may write into the command line, so it gets a writable, zero-terminated copy.
    std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
    line.push_back(L'\0');
    return CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE,
                          newConsole ? CREATE_NEW_CONSOLE : 0, nullptr, nullptr, &si,
                          &process) != FALSE;
}

} // namespace driver
