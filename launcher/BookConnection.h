// One connection of the book server: reads one request, answers it, closes.
#pragma once

#include "base/Net.h"

#include <cstdint>
#include <string>

// What every connection of one server shares; fixed while the server runs.
struct TServeContext {
    std::string Root;   // the working folder, '\' separators, no trailing one
    std::string Prefix; // the random first name of every path
    uint16_t Port = 0;
    Net::Socket Wake = Net::InvalidSocket; // readable once the server stops
    // How long a peer may take for its whole head, or stall a download;
    // negative: no limit (the server's stop still ends it).
    int IdleTimeoutMs = 30000;
};

// Serves the one request on s: the file, or an error status. Returns early
// when the server stops, the peer goes or stalls. Never raises; the caller
// closes s.
void ServeConnection(Net::Socket s, const TServeContext& site);
