/*
 * Answers one prompt per call; FLastText is the only state kept between calls, so a repeated
 * request is recognised by its text alone.
 */
#include "DiskPrompt.h"

#include "Commands.h"
#include "System.h"
#include "Terminal.h"

#include "base/Os.h"

#include <cstdio>

int32_t DiskPrompt::Answer(const Options& o, const std::string& text) {
    if (o.Answer) {
        // The same prompt twice in a row: the answer did not bring the disk.
        bool again = text == FLastText;
        // Prompts A, A give o.Answer, then idCancel; A, B, A gives o.Answer three times.
        FLastText = text;
        if (!again)
            return o.Answer;
        Terminal::ClearProgress();
        std::fprintf(stderr, "qbunzip: %s (asked again: giving up)\n", text.c_str());
        return Os::idCancel;
    }
    std::string reply;
    if (Terminal::Ask(text + " [Enter = OK, c = Cancel] ", reply))
        return (!reply.empty() && (reply[0] == 'c' || reply[0] == 'C')) ? Os::idCancel : Os::idOk;
    // A failed Ask may mean Ctrl-C, which must end the run, not pass for Cancel.
    if (System::Interrupted())
        throw EInterrupted("interrupted");
    Terminal::ClearProgress();
    std::fprintf(stderr, "qbunzip: %s (no terminal to ask: canceled)\n", text.c_str());
    return Os::idCancel;
}
