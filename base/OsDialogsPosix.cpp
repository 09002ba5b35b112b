// POSIX stand-ins for the file and folder dialogs: a question on the terminal.
#include "base/Os.h"

#include <cstdio>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

namespace Os {
namespace {

// Asks for a path on the terminal and takes one typed line as the answer; no terminal on standard
// input, end of input or an empty line all count as cancelling.
bool AskLine(const std::string& prompt, std::string& answer) {
    if (!isatty(0))
        return false;
    std::fprintf(stderr, "%s", prompt.c_str());
    std::fflush(stderr);
    if (!std::getline(std::cin, answer) || answer.empty())
        return false;
    return true;
}

} // namespace

bool AskOpenFileName(const std::string& title, const std::string&, const std::string& initialDir,
                     std::string& chosen) {
    // The bracketed folder is only shown: an empty answer does not choose it.
    return AskLine(title + " [" + initialDir + "]: ", chosen);
}

bool AskFolder(const std::string& initialDir, std::string& chosen) {
    if (!AskLine("Folder [" + initialDir + "]: ", chosen))
        return false;
    if (DirectoryExists(chosen))
        return true;
    std::string yes;
    // Only the first letter counts; AskLine refuses empty answers, so yes[0] is a typed character.
    if (!AskLine("Create folder " + chosen + "? [y/N] ", yes) || (yes[0] != 'y' && yes[0] != 'Y'))
        return false;
    return mkdir(chosen.c_str(), 0777) == 0;
}

} // namespace Os
