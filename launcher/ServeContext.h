// What every connection of one book server shares; fixed while it runs.
#pragma once

#include <cstdint>
#include <string>

struct TServeContext {
    std::string Root;   // the working folder, '\' separators, no trailing one
    std::string Prefix; // the random first name of every path
    uint16_t Port = 0;
    // How long a peer may take for its whole request head, and how long a
    // download may stall; negative: no limit (the server's stop still ends it).
    int HeadTimeoutMs = 10000;
    int StallTimeoutMs = 30000;
};
