// The server's life: the prefix, the listener and the connections, all on one
// event loop that runs on one thread. Stopping closes the listener and every
// connection from that thread; the loop then runs out of work and the thread
// is joined.
#include "launcher/BookServer.h"

#include "launcher/BookConnection.h"
#include "launcher/PercentEscape.h"
#include "launcher/ServerSocket.h"

#include "base/Format.h"
#include "base/SystemRandom.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <algorithm>
#include <list>
#include <thread>

namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using boost::system::error_code;

constexpr int kBacklog = 64;
constexpr int kAcceptRetryMs = 50;
constexpr int kHeadTimeoutMs = 10000;

// 16 bytes of the system's random source as 32 hexadecimal digits.
std::string DrawPrefix() {
    unsigned char bytes[16];
    SystemRandomBytes(bytes, sizeof bytes);
    static const char kHex[] = "0123456789abcdef";
    std::string prefix;
    for (unsigned char b : bytes) {
        prefix += kHex[b >> 4];
        prefix += kHex[b & 15];
    }
    return prefix;
}

// '\' separators throughout (the POSIX side maps them), no trailing one.
std::string NormalRoot(std::string root) {
    for (char& c : root)
        if (c == '/')
            c = '\\';
    while (root.size() > 1 && root.back() == '\\')
        root.pop_back();
    return root;
}

} // namespace

struct TBookServer::TRunning {
    explicit TRunning(const TServeContext& site) : Site(site) {}

    void Listen(uint16_t& port);
    void Accept();
    void Admit(tcp::socket socket);
    void MakeRoom();
    void Forget(TBookConnection* connection);
    void CloseAll();
    void Run();

    const TServeContext& Site;
    asio::io_context Events{1};
    tcp::acceptor Listener{Events};
    asio::steady_timer Retry{Events};
    std::list<std::shared_ptr<TBookConnection>> Connections; // the oldest first
    std::thread Thread;
};

void TBookServer::TRunning::Listen(uint16_t& port) {
    tcp::endpoint loopback(asio::ip::address_v4::loopback(), 0);
    Listener.open(loopback.protocol());
    KeepFromChildren(intptr_t(Listener.native_handle()));
    ClaimAddressAlone(intptr_t(Listener.native_handle()));
    Listener.bind(loopback);
    Listener.listen(kBacklog);
    port = Listener.local_endpoint().port();
}

void TBookServer::TRunning::Accept() {
    Listener.async_accept([this](error_code ec, tcp::socket socket) {
        if (!Listener.is_open())
            return; // stopping
        if (!ec) {
            Admit(std::move(socket));
            Accept();
            return;
        }
        // The peer left before it was accepted, or no descriptor is left: a
        // short pause keeps a lasting failure from spinning.
        Retry.expires_after(std::chrono::milliseconds(kAcceptRetryMs));
        Retry.async_wait([this](error_code waited) {
            if (!waited && Listener.is_open())
                Accept();
        });
    });
}

void TBookServer::TRunning::Admit(tcp::socket socket) {
    try {
        KeepFromChildren(intptr_t(socket.native_handle()));
        if (Connections.size() >= MaxConnections)
            MakeRoom();
        auto connection = std::make_shared<TBookConnection>(
            std::move(socket), Site, [this](TBookConnection* ended) { Forget(ended); });
        Connections.push_back(connection);
        connection->Start();
    } catch (...) {
        // Out of memory: this connection is dropped (its socket closes itself).
    }
}

// Ends the oldest connection that waits on its peer, else the oldest of all.
void TBookServer::TRunning::MakeRoom() {
    auto victim = std::find_if(Connections.begin(), Connections.end(),
                               [](const std::shared_ptr<TBookConnection>& c) { return c->Idle(); });
    std::shared_ptr<TBookConnection> connection =
        victim != Connections.end() ? *victim : Connections.front();
    connection->Close(); // which forgets it
}

void TBookServer::TRunning::Forget(TBookConnection* connection) {
    Connections.remove_if(
        [connection](const std::shared_ptr<TBookConnection>& c) { return c.get() == connection; });
}

void TBookServer::TRunning::CloseAll() {
    error_code ignored;
    Listener.close(ignored);
    Retry.cancel(ignored);
    while (!Connections.empty()) {
        std::shared_ptr<TBookConnection> connection = std::move(Connections.front());
        Connections.pop_front();
        connection->Close();
    }
}

// Returns once nothing is left to wait for, that is after CloseAll.
void TBookServer::TRunning::Run() {
    for (;;) {
        try {
            Events.run();
            return;
        } catch (...) {
            // A step that raised despite its guard: the loop goes on.
        }
    }
}

TBookServer::TBookServer(const std::string& Root) {
    FSite.Root = NormalRoot(Root);
}

TBookServer::~TBookServer() {
    try {
        Stop();
    } catch (...) {
        // A destructor must not raise; Stop only fails when the thread cannot be joined.
    }
}

void TBookServer::Start() {
    if (FRunning)
        throw Exception("The book server is already running");
    FSite.Prefix = DrawPrefix();
    FSite.StallTimeoutMs = FIdleTimeoutMs;
    FSite.HeadTimeoutMs = FIdleTimeoutMs < 0 ? -1 : std::min(FIdleTimeoutMs, kHeadTimeoutMs);
    auto run = std::make_unique<TRunning>(FSite);
    try {
        run->Listen(FSite.Port);
    } catch (const boost::system::system_error& e) {
        throw ENetError("Listening on 127.0.0.1 failed: " + e.code().message());
    }
    run->Accept();
    TRunning* events = run.get();
    run->Thread = std::thread([events] { events->Run(); });
    FRun = std::move(run);
    FRunning = true;
}

void TBookServer::Stop() {
    if (!FRunning)
        return;
    TRunning* run = FRun.get();
    asio::post(run->Events, [run] { run->CloseAll(); });
    run->Thread.join();
    FRun.reset();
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
