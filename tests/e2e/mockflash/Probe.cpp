/*
 * Splits the list of paths and logs for each whether it exists at this moment; a folder counts as
 * existing too.
 */
#include "mockflash/Probe.h"

#include "mockflash/MockLog.h"

#include <windows.h>

#include <string>

namespace mockflash {

void LogProbes(const char* when) {
    char buf[2048];
    DWORD n = GetEnvironmentVariableA("QB_MOCKFLASH_PROBE", buf, sizeof buf);
    if (n == 0 || n >= sizeof buf)
        return;
    std::string list(buf, n);
    size_t start = 0;
    // Empty parts are skipped. For "a;" start reaches 2, the list's size, where substr still gives
    // an empty path; then 3 ends the loop.
    while (start <= list.size()) {
        size_t end = list.find(';', start);
        if (end == std::string::npos)
            end = list.size();
        std::string path = list.substr(start, end - start);
        if (!path.empty())
            LogLine({"probe", when, path,
                     GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES ? "exists"
                                                                                 : "missing"});
        start = end + 1;
    }
}

} // namespace mockflash
