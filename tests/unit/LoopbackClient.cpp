/*
 * Drives asynchronous socket operations to completion one at a time, so that callers see blocking
 * calls with a time limit. Sending and reading each start one operation and then run the event
 * loop until it completes or the guard time ends.
 */
#include "LoopbackClient.h"

#include <boost/asio/write.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace asio = boost::asio;
using asio::ip::tcp;
using boost::system::error_code;

TLoopbackClient::TLoopbackClient(uint16_t port, int guardMs) : FGuardMs(guardMs) {
    FSocket.connect(tcp::endpoint(asio::ip::address_v4::loopback(), port));
}

bool TLoopbackClient::RunGuarded() {
    // A context that ran out of work stays stopped, and would run nothing more without a restart.
    FEvents.restart();
    FEvents.run_for(std::chrono::milliseconds(FGuardMs));
    if (FEvents.stopped())
        return true;
    error_code ignored;
    FSocket.cancel(ignored);
    // The cancelled handler must still run before returning, because it writes to the caller's
    // local variables by reference.
    FEvents.restart();
    FEvents.run();
    return false;
}

void TLoopbackClient::Send(const std::string& text) {
    asio::async_write(FSocket, asio::buffer(text), [](error_code, size_t) {});
    RunGuarded();
}

void TLoopbackClient::ShutdownSend() {
    error_code ignored;
    FSocket.shutdown(tcp::socket::shutdown_send, ignored);
}

std::string TLoopbackClient::ReadUpTo(size_t limit) {
    std::string got;
    std::vector<char> buffer(65536);
    while (got.size() < limit) {
        size_t want = std::min(buffer.size(), limit - got.size());
        error_code result;
        size_t count = 0;
        FSocket.async_read_some(asio::buffer(buffer.data(), want), [&](error_code ec, size_t n) {
            result = ec;
            count = n;
        });
        if (!RunGuarded()) {
            ADD_FAILURE() << "the server sent nothing for " << FGuardMs << " ms";
            break;
        }
        if (result)
            break;
        got.append(buffer.data(), count);
    }
    return got;
}
