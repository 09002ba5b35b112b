// The reader's prompt for the next disk of a spanned set (message 184, OK or
// Cancel), as qbunzip answers it: by --answer, else on the terminal, else
// Cancel. The reader asks again while the disk in the drive is the wrong
// one; --answer therefore answers each disk only once, so that a run nobody
// watches ends instead of asking for ever.
#pragma once

#include "Options.h"

#include <cstdint>
#include <string>

class DiskPrompt {
public:
    int32_t Answer(const Options& o, const std::string& text);

private:
    std::string FLastText; // the prompt --answer answered last
};
