// A test's client of a server on 127.0.0.1: one connection, every wait
// bounded by a guard time so that a server that never answers fails the test
// instead of hanging it. The guard catches hangs; it measures no speed.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

class TLoopbackClient {
public:
    // Connects; raises boost::system::system_error when nobody listens.
    explicit TLoopbackClient(uint16_t port, int guardMs = 30000);
    TLoopbackClient(const TLoopbackClient&) = delete;
    TLoopbackClient& operator=(const TLoopbackClient&) = delete;

    // Sends what it can: a server that refuses early may stop reading.
    void Send(const std::string& text);
    // No more sending: the server reads the end of the stream.
    void ShutdownSend();
    // Reads until limit bytes, the end of the stream or a failure; a guard
    // time without a byte fails the test.
    std::string ReadUpTo(size_t limit);
    std::string ReadToEnd() { return ReadUpTo(SIZE_MAX); }

private:
    // Runs the pending operation for the guard time at most; false when it
    // did not complete by then (it is cancelled).
    bool RunGuarded();

    boost::asio::io_context FEvents{1};
    boost::asio::ip::tcp::socket FSocket{FEvents};
    int FGuardMs;
};
