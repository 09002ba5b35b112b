/*
 * Reads the environment anew at each call, so nothing is kept between calls.
 */
#include "mockflash/MockConfig.h"

#include <windows.h>

#include <cstdlib>

namespace mockflash {

namespace {

bool Variable(const char* name, std::string& value) {
    char buf[512];
    DWORD n = GetEnvironmentVariableA(name, buf, sizeof buf);
    // 0 stands for unset or empty. For a value that does not fit, n is the size needed with its
    // terminator, so 511 characters is the longest accepted.
    if (n == 0 || n >= sizeof buf)
        return false;
    value.assign(buf, n);
    return true;
}

} // namespace

long ReportedVersion() {
    std::string text;
    if (!Variable("QB_MOCKFLASH_VERSION", text))
        return 0x000A0000;
    // Base 0 lets the prefix choose: "0x00020000" gives 131072, and text without a number gives 0.
    return long(std::strtoul(text.c_str(), nullptr, 0));
}

bool PlayFails(std::string& description) {
    return Variable("QB_MOCKFLASH_PLAY_FAIL", description);
}

} // namespace mockflash
