#include "Terminal.h"

#include "System.h"

#include <cstdio>
#include <iostream>

namespace Terminal {
namespace {
int gLastPercent = -1;

bool ReadAnswer(const std::string& question, std::string& answer) {
    // Waiting from before the question shows: a Ctrl-C typed as soon as it
    // appears must find the wait in place. One typed before gets no answer;
    // the caller sees the interruption.
    System::AnswerWait waiting;
    if (System::Interrupted())
        return false;
    EndProgress();
    std::fprintf(stderr, "%s", question.c_str());
    std::fflush(stderr);
    return static_cast<bool>(std::getline(std::cin, answer));
}
} // namespace

// Asked once: the answer does not change during a run, and the progress bar
// asks after every block.
bool InputIsTerminal() {
    static const bool answer = System::IsTerminal(stdin);
    return answer;
}
bool ErrorIsTerminal() {
    static const bool answer = System::IsTerminal(stderr);
    return answer;
}

bool Ask(const std::string& question, std::string& answer) {
    return InputIsTerminal() && ReadAnswer(question, answer);
}

bool AskInput(const std::string& question, std::string& answer) {
    return ReadAnswer(question, answer);
}

bool AskHidden(const std::string& question, std::string& answer) {
    if (!InputIsTerminal())
        return false;
    bool got;
    {
        // Echo goes off before the question shows: an answer typed as soon as it
        // appears must neither be echoed nor flushed away by the mode change.
        System::NoEcho quiet;
        got = ReadAnswer(question, answer);
    }
    std::fputs("\n", stderr);
    return got;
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
