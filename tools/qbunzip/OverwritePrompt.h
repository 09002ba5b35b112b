// The question for a destination file that exists (-o prompt): the file as
// stored, [y]es, [n]o, [A]ll, [N]one, [r]ename. Answered by --answer, else
// read from standard input, terminal or not; at the end of the input every
// further file is kept, said once (not under -q: a kept file is no error).
#pragma once

#include "Options.h"

#include <string>

class OverwritePrompt {
public:
    // True to overwrite; a rename changes outputName and answers true.
    bool Ask(const Options& o, const std::string& storedPath, std::string& outputName);

private:
    bool Rename(std::string& outputName);
    bool Read(const std::string& question, std::string& reply);

    bool FAll = false, FNone = false, FEnded = false, FQuiet = false;
};
