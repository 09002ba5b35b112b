/*
 * Joins the fields of a call into one tab-separated line and appends it to the log with a single
 * write; two helpers turn wide strings and rectangles into such fields. The path is looked up at
 * the first line logged and kept for the life of the module. Failures are swallowed, so logging
 * never disturbs the caller.
 */
#include "mockflash/MockLog.h"

#include <cstdio>

namespace mockflash {

namespace {

unsigned long long NowMs() {
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    ULARGE_INTEGER t;
    t.LowPart = ft.dwLowDateTime;
    t.HighPart = ft.dwHighDateTime;
    // FILETIME counts units of 100 ns, and 10000 of them make a millisecond.
    return t.QuadPart / 10000;
}

std::string LogPath() {
    char path[1024];
    DWORD n = GetEnvironmentVariableA("QB_MOCKFLASH_LOG", path, sizeof path);
    return n > 0 && n < sizeof path ? std::string(path, n) : std::string();
}

} // namespace

void LogLine(const std::vector<std::string>& fields) {
    static const std::string path = LogPath();
    if (path.empty())
        return;
    std::string line = std::to_string(NowMs());
    for (const std::string& f : fields)
        line += "\t" + f;
    line += "\n";
    // Sharing read and write lets the harness look at the file meanwhile.
    HANDLE h = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    // The handle has append access only, so the bytes land at the end of the file without a seek.
    WriteFile(h, line.data(), DWORD(line.size()), &written, nullptr);
    CloseHandle(h);
}

std::string Utf8(const wchar_t* text, int length) {
    if (!text)
        return std::string();
    // The first call only measures. A length of 0 makes it fail with 0, which ends in an empty
    // string.
    int n = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? n : 0, '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, text, length, &out[0], n, nullptr, nullptr);
    if (length < 0 && !out.empty())
        out.pop_back(); // the terminator counted by length -1
    return out;
}

std::string RectText(const RECT& r) {
    char buf[64];
    // Four 32-bit numbers take at most 11 characters each, so with three spaces and the terminator
    // 48 of the 64 bytes are used.
    std::snprintf(buf, sizeof buf, "%ld %ld %ld %ld", r.left, r.top, r.right, r.bottom);
    return buf;
}

} // namespace mockflash
