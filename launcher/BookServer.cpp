// The server's life: the prefix, the listener, the accepting thread and the
// connection threads. Stopping writes one byte to the wake pair, which every
// thread waits on beside its socket, so that accept, reads and stalled sends
// all return at once; then the threads are joined and the sockets closed.
#include "launcher/BookServer.h"

#include "launcher/HttpRequest.h"

#include "base/Format.h"

namespace {

constexpr int kBacklog = 64;
constexpr int kAcceptRetryMs = 50;

// 16 bytes of the system's random source as 32 hexadecimal digits.
std::string DrawPrefix() {
    unsigned char bytes[16];
    Net::RandomBytes(bytes, sizeof bytes);
    static const char kHex[] = "0123456789abcdef";
    std::string prefix;
    for (unsigned char b : bytes) {
        prefix += kHex[b >> 4];
        prefix += kHex[b & 15];
    }
    return prefix;
}

// '\' separators throughout (the POSIX seam maps them), no trailing one.
std::string NormalRoot(std::string root) {
    for (char& c : root)
        if (c == '/')
            c = '\\';
    while (root.size() > 1 && root.back() == '\\')
        root.pop_back();
    return root;
}

} // namespace

TBookServer::TBookServer(const std::string& Root) {
    FSite.Root = NormalRoot(Root);
}

TBookServer::~TBookServer() {
    try {
        Stop();
    } catch (...) {
        // A destructor must not raise; Stop only fails when threads cannot be joined.
    }
}

void TBookServer::Start() {
    if (FRunning)
        throw Exception("The book server is already running");
    FSite.Prefix = DrawPrefix();
    FSite.IdleTimeoutMs = FIdleTimeoutMs;
    try {
        Net::MakeWakePair(FSite.Wake, FWakeWrite);
        FListener = Net::ListenLoopback(FSite.Port, kBacklog);
        FStopping = false;
        FAcceptThread = std::thread([this] { AcceptLoop(); });
    } catch (...) {
        CloseSockets();
        throw;
    }
    FRunning = true;
}

void TBookServer::Stop() {
    if (!FRunning)
        return;
    {
        std::lock_guard<std::mutex> lock(FLock);
        FStopping = true;
    }
    FSlotFree.notify_all();
    // Never read: the wake socket stays readable for every later wait.
    Net::Send(FWakeWrite, "x", 1);
    FAcceptThread.join();
    // The accepting thread is gone, so nobody adds to the list any more.
    for (TConnection& connection : FConnections)
        connection.Thread.join();
    FConnections.clear();
    CloseSockets();
    FRunning = false;
}

std::string TBookServer::Url(const std::string& RelativePath) const {
    std::string path = RelativePath;
    for (char& c : path)
        if (c == '\\')
            c = '/';
    size_t start = path.find_first_not_of('/');
    path = start == std::string::npos ? std::string() : path.substr(start);
    return Format("http://127.0.0.1:%d/", {int(FSite.Port)}) + FSite.Prefix + "/" +
           PercentEncodePath(path);
}

void TBookServer::AcceptLoop() {
    while (WaitForSlot()) {
        Net::WaitResult ready = Net::Wait(FListener, false, FSite.Wake, -1);
        if (ready != Net::WaitResult::Ready)
            return; // stopping, or the listener broke
        Net::Socket s = Net::Accept(FListener);
        if (s != Net::InvalidSocket) {
            Launch(s);
            continue;
        }
        // The peer left before it was accepted, or no descriptor is left: a
        // short pause keeps a lasting failure from spinning, and ends at once
        // when the server stops.
        if (Net::Wait(FSite.Wake, false, Net::InvalidSocket, kAcceptRetryMs) ==
            Net::WaitResult::Ready)
            return;
    }
}

// Blocks while every slot is taken; false once the server stops.
bool TBookServer::WaitForSlot() {
    std::unique_lock<std::mutex> lock(FLock);
    for (;;) {
        ReapFinished();
        if (FStopping)
            return false;
        if (FConnections.size() < MaxConnections)
            return true;
        FSlotFree.wait(lock);
    }
}

void TBookServer::Launch(Net::Socket s) {
    std::lock_guard<std::mutex> lock(FLock);
    FConnections.emplace_back();
    TConnection& connection = FConnections.back();
    try {
        // The lock held here keeps the thread from marking itself done before
        // its std::thread object is in place.
        connection.Thread = std::thread([this, &connection, s] {
            ServeConnection(s, FSite);
            Net::Close(s);
            {
                std::lock_guard<std::mutex> done(FLock);
                connection.Done = true;
            }
            FSlotFree.notify_all();
        });
    } catch (...) {
        FConnections.pop_back(); // no thread to be had: this connection is dropped
        Net::Close(s);
    }
}

// Joins and forgets the threads that have finished; FLock is held.
void TBookServer::ReapFinished() {
    for (auto it = FConnections.begin(); it != FConnections.end();) {
        if (it->Done) {
            it->Thread.join();
            it = FConnections.erase(it);
        } else {
            ++it;
        }
    }
}

void TBookServer::CloseSockets() {
    Net::Close(FListener);
    Net::Close(FSite.Wake);
    Net::Close(FWakeWrite);
    FListener = FSite.Wake = FWakeWrite = Net::InvalidSocket;
}
