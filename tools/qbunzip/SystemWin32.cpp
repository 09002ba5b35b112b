#include "System.h"

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace System {

const char PathSeparator = '\\';

bool IsTerminal(std::FILE* f) {
    return _isatty(_fileno(f)) != 0;
}

struct NoEcho::Saved {
    HANDLE Input;
    DWORD Mode;
};

NoEcho::NoEcho() {
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (GetConsoleMode(input, &mode) && SetConsoleMode(input, mode & ~DWORD(ENABLE_ECHO_INPUT)))
        FSaved.reset(new Saved{input, mode});
}

NoEcho::~NoEcho() {
    if (FSaved)
        SetConsoleMode(FSaved->Input, FSaved->Mode);
}

std::string ErrorText(uint32_t code) {
    if (code == 0)
        return "";
    char* text = nullptr;
    DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string out = n && text ? std::string(text, n) : "error " + std::to_string(code);
    if (text)
        LocalFree(text);
    while (!out.empty() &&
           (out.back() == '\n' || out.back() == '\r' || out.back() == '.' || out.back() == ' '))
        out.pop_back();
    return out;
}

bool DiskFull(const std::string& folder) {
    ULARGE_INTEGER free;
    return GetDiskFreeSpaceExA(folder.c_str(), &free, nullptr, nullptr) && free.QuadPart < 65536;
}

// Access rights decide only when a folder is really created.
std::string WhyNotWritable(const std::string&) {
    return "";
}

namespace {
volatile LONG gInterrupted = 0;
volatile LONG gWaiting = 0;

// Runs on a thread of its own: it only raises the flag. The second key
// press, and any while a question waits, falls through to the handlers
// installed before and the default one, which ends the program.
BOOL WINAPI OnControl(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    const bool first = InterlockedExchange(&gInterrupted, 1) == 0;
    return first && InterlockedCompareExchange(&gWaiting, 0, 0) == 0 ? TRUE : FALSE;
}
} // namespace

void CatchInterrupts() {
    SetConsoleCtrlHandler(OnControl, TRUE);
}

bool Interrupted() {
    return InterlockedCompareExchange(&gInterrupted, 0, 0) != 0;
}

AnswerWait::AnswerWait() {
    InterlockedExchange(&gWaiting, 1);
}
AnswerWait::~AnswerWait() {
    InterlockedExchange(&gWaiting, 0);
}

void BinaryStandardOutput() {
    _setmode(_fileno(stdout), _O_BINARY);
}

} // namespace System

namespace System {

// The C runtime calls a write to a pipe whose reader is gone an invalid
// argument (and the system's own error is gone by then).
bool OutputClosed() {
    return errno == EPIPE ||
           (errno == EINVAL && GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_PIPE);
}

std::string WhyNoLinks() {
    return "a symbolic link, which is not made on Windows";
}

std::string MakeLink(const std::string&, const std::string&, bool) {
    return WhyNoLinks();
}

} // namespace System
