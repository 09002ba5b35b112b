#include "OverwritePrompt.h"

#include "Commands.h"
#include "System.h"
#include "Terminal.h"
#include "Text.h"

#include "base/Os.h"
#include "base/Strings.h"

#include <cstdio>

bool OverwritePrompt::Ask(const Options& o, const std::string& storedPath,
                          std::string& outputName) {
    if (o.Answer)
        return o.Answer == Os::idYes;
    FQuiet = o.Quiet;
    const std::string question =
        "replace " + ShownPath(storedPath) + "? [y]es, [n]o, [A]ll, [N]one, [r]ename: ";
    while (!FAll && !FNone && !FEnded) {
        std::string reply;
        if (!Read(question, reply))
            break;
        if (reply == "y" || reply == "Y" || reply == "yes")
            return true;
        if (reply == "n" || reply == "no")
            return false;
        if (reply == "A")
            FAll = true;
        else if (reply == "N")
            FNone = true;
        else if ((reply == "r" || reply == "R") && Rename(outputName))
            return true;
        else if (reply != "r" && reply != "R")
            std::fputs("qbunzip: answer y, n, A (all), N (none) or r (rename)\n", stderr);
    }
    return FAll;
}

// A new name in the same folder; one that exists too is asked again.
bool OverwritePrompt::Rename(std::string& outputName) {
    const std::string folder = ExtractFilePath(outputName);
    for (;;) {
        std::string name;
        if (!Read("new name: ", name))
            return false;
        if (name.empty() || name == "." || name == ".." ||
            name.find_first_of("/\\:") != std::string::npos) {
            std::fputs("qbunzip: a new name is a file name without folders\n", stderr);
            continue;
        }
        const std::string renamed = folder + name;
        if (Os::FileExists(renamed) || Os::DirectoryExists(renamed)) {
            std::fprintf(stderr, "qbunzip: %s exists too\n", ShownText(name).c_str());
            continue;
        }
        outputName = renamed;
        return true;
    }
}

bool OverwritePrompt::Read(const std::string& question, std::string& reply) {
    if (Terminal::AskInput(question, reply)) {
        if (!reply.empty() && reply.back() == '\r')
            reply.pop_back();
        return true;
    }
    if (System::Interrupted())
        throw EInterrupted("interrupted");
    if (!FEnded && !FQuiet)
        std::fputs("\nqbunzip: end of input: existing files are kept from here on\n", stderr);
    FEnded = true;
    return false;
}
