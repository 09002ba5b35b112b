// The loopback HTTP server of the web player: serves the working folder to
// the reader's browser while the window is open.
//
// Reachable only as http://127.0.0.1:PORT/<prefix>/..., where the system
// picks the port and the prefix holds 128 bits of the system's random source,
// so that no other local program or web page can guess a valid address.
// GET and HEAD of plain files only; no listings, no links followed. One
// thread accepts, one thread serves each connection, at most MaxConnections
// at once; more wait in the system's queue.
#pragma once

#include "launcher/BookConnection.h"

#include "base/Net.h"

#include <condition_variable>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <thread>

class TBookServer {
  public:
    static constexpr size_t MaxConnections = 16;

    explicit TBookServer(const std::string& Root); // the working folder, '\' or '/' separators
    ~TBookServer();                                // Stop(); never throws
    TBookServer(const TBookServer&) = delete;
    TBookServer& operator=(const TBookServer&) = delete;

    // Binds 127.0.0.1:0, draws the prefix, starts the thread; raises an
    // Exception on failure (ENetError from the system) or when running.
    void Start();
    // Closes the listener and every connection, joins the threads; idempotent.
    void Stop();
    // How long a connection may take for its request or stall a download
    // (30 s unless set); negative: no limit. Takes effect at the next Start.
    void SetIdleTimeout(int Milliseconds) { FIdleTimeoutMs = Milliseconds; }
    bool Running() const { return FRunning; }
    uint16_t Port() const { return FSite.Port; }
    // The random first name of every path, 32 lower-case hexadecimal digits.
    const std::string& Prefix() const { return FSite.Prefix; }
    // "http://127.0.0.1:PORT/<prefix>/" + RelativePath with '/' separators,
    // percent-encoded as needed.
    std::string Url(const std::string& RelativePath) const;

  private:
    struct TConnection {
        std::thread Thread;
        bool Done = false; // set by its own thread as its last step, under FLock
    };

    void AcceptLoop();
    bool WaitForSlot();
    void Launch(Net::Socket s);
    void ReapFinished();
    void CloseSockets();

    TServeContext FSite; // read by every connection thread: changed only while none runs
    int FIdleTimeoutMs = 30000;
    Net::Socket FListener = Net::InvalidSocket;
    Net::Socket FWakeWrite = Net::InvalidSocket;
    std::thread FAcceptThread;
    std::mutex FLock;
    std::condition_variable FSlotFree;
    std::list<TConnection> FConnections; // a list: each thread keeps its own element
    bool FStopping = false;
    bool FRunning = false;
};
