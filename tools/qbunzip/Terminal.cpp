#include "Terminal.h"

#include <cstdio>
#include <iostream>

#ifdef _WIN32
#include <windows.h>
#include <io.h>
#define QB_ISATTY _isatty
#define QB_FILENO _fileno
#else
#include <termios.h>
#include <unistd.h>
#define QB_ISATTY isatty
#define QB_FILENO fileno
#endif

namespace Terminal {
namespace {
int gLastPercent = -1;

// Turns echo off for the lifetime of the object.
class NoEcho {
public:
    NoEcho() {
#ifdef _WIN32
        FHandle = GetStdHandle(STD_INPUT_HANDLE);
        if (GetConsoleMode(FHandle, &FMode))
            SetConsoleMode(FHandle, FMode & ~DWORD(ENABLE_ECHO_INPUT));
#else
        if (tcgetattr(0, &FSaved) == 0) {
            struct termios t = FSaved;
            t.c_lflag &= ~tcflag_t(ECHO);
            FActive = tcsetattr(0, TCSAFLUSH, &t) == 0;
        }
#endif
    }
    ~NoEcho() {
#ifdef _WIN32
        SetConsoleMode(FHandle, FMode);
#else
        if (FActive)
            tcsetattr(0, TCSAFLUSH, &FSaved);
#endif
        std::fputs("\n", stderr);
    }

private:
#ifdef _WIN32
    HANDLE FHandle;
    DWORD FMode = 0;
#else
    struct termios FSaved;
    bool FActive = false;
#endif
};
} // namespace

// Asked once: the answer does not change during a run, and the progress bar
// asks after every block.
bool InputIsTerminal() {
    static const bool answer = QB_ISATTY(QB_FILENO(stdin)) != 0;
    return answer;
}
bool ErrorIsTerminal() {
    static const bool answer = QB_ISATTY(QB_FILENO(stderr)) != 0;
    return answer;
}

bool Ask(const std::string& question, std::string& answer) {
    if (!InputIsTerminal())
        return false;
    EndProgress();
    std::fprintf(stderr, "%s", question.c_str());
    std::fflush(stderr);
    return static_cast<bool>(std::getline(std::cin, answer));
}

bool AskHidden(const std::string& question, std::string& answer) {
    if (!InputIsTerminal())
        return false;
    EndProgress();
    // Echo goes off before the question shows: an answer typed as soon as it
    // appears must neither be echoed nor flushed away by the mode change.
    NoEcho quiet;
    std::fprintf(stderr, "%s", question.c_str());
    std::fflush(stderr);
    return static_cast<bool>(std::getline(std::cin, answer));
}

void Progress(int percent) {
    if (!ErrorIsTerminal() || percent == gLastPercent)
        return;
    gLastPercent = percent;
    const int width = 40;
    int filled = percent * width / 100;
    std::fprintf(stderr, "\r[%s%s] %3d%%", std::string(size_t(filled), '#').c_str(),
                 std::string(size_t(width - filled), ' ').c_str(), percent);
    std::fflush(stderr);
}

void EndProgress() {
    if (gLastPercent >= 0 && ErrorIsTerminal())
        std::fputs("\n", stderr);
    gLastPercent = -1;
}
void ClearProgress() {
    if (gLastPercent >= 0 && ErrorIsTerminal()) {
        std::fprintf(stderr, "\r%60s\r", "");
        std::fflush(stderr);
    }
    gLastPercent = -1;
}
} // namespace Terminal
