// The loopback HTTP server of the web player: serves the working folder to
// the reader's browser while the window is open.
//
// Reachable only as http://127.0.0.1:PORT/<prefix>/..., where the system
// picks the port and the prefix holds 128 bits of the system's random source,
// so that no other local program or web page can guess a valid address.
// GET and HEAD of plain files only; no listings, no links followed. One
// event thread serves every connection, so that a silent connection costs no
// thread; at most MaxConnections are kept, and a newcomer beyond them ends
// the oldest one that waits on its peer (else the oldest of all), so that
// local programs holding connections open cannot lock the browser out.
#pragma once

#include "launcher/ServeContext.h"

#include "base/Exception.h"

#include <cstdint>
#include <memory>
#include <string>

QB_DECLARE_EXCEPTION(ENetError, Exception)

class TBookServer {
public:
    static constexpr size_t MaxConnections = 64;

    explicit TBookServer(const std::string& Root); // the working folder, '\' or '/' separators
    ~TBookServer();                                // Stop(); never throws
    TBookServer(const TBookServer&) = delete;
    TBookServer& operator=(const TBookServer&) = delete;

    // Binds 127.0.0.1:0, draws the prefix, starts the thread; raises an
    // Exception on failure (ENetError from the system) or when running.
    void Start();
    // Closes the listener and every connection, joins the thread; idempotent.
    void Stop();
    // How long a download may stall (30 s unless set) and at most how long a
    // connection may take for its request head (10 s, or this when shorter);
    // negative: no limit for either. Takes effect at the next Start.
    void SetIdleTimeout(int Milliseconds) { FIdleTimeoutMs = Milliseconds; }
    bool Running() const { return FRunning; }
    uint16_t Port() const { return FSite.Port; }
    // The random first name of every path, 32 lower-case hexadecimal digits.
    const std::string& Prefix() const { return FSite.Prefix; }
    // "http://127.0.0.1:PORT/<prefix>/" + RelativePath with '/' separators,
    // percent-encoded as needed.
    std::string Url(const std::string& RelativePath) const;

private:
    struct TRunning; // the event loop, its thread, the listener, the connections

    TServeContext FSite; // read by every connection: changed only while none runs
    int FIdleTimeoutMs = 30000;
    std::unique_ptr<TRunning> FRun;
    bool FRunning = false;
};
