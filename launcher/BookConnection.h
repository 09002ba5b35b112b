// One connection of the book server: reads one request head, answers it,
// lingers briefly, closes. Every step is an asynchronous operation on the
// server's one event thread, so that a connection that waits costs no thread.
#pragma once

#include "launcher/BookFile.h"
#include "launcher/BookRequest.h"
#include "launcher/ServeContext.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/parser.hpp>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TBookConnection : public std::enable_shared_from_this<TBookConnection> {
public:
    // Called once, when the connection has ended, on the event thread.
    using TEndHandler = std::function<void(TBookConnection*)>;

    TBookConnection(boost::asio::ip::tcp::socket socket, const TServeContext& site,
                    TEndHandler onEnd);
    void Start();
    // Ends the connection at once, whatever it does; idempotent; never raises.
    void Close();
    // Waiting on the peer (for its head, or for its end after the answer)
    // rather than sending to it: the first to go when the server is full.
    bool Idle() const { return FPhase != TPhase::Answering; }

private:
    enum class TPhase { Head, Answering, Lingering, Closed };

    template <class Step> void Guarded(Step step);
    void ArmTimer(int milliseconds);
    void ReadHead();
    void OnHeadBytes(size_t count);
    void Answer(const TJudgement& judgement, bool withBody);
    void Answer(int status, bool withBody, const std::string& path);
    void Write();
    void OnWritten();
    void Linger();
    void Drain();

    boost::asio::ip::tcp::socket FSocket;
    boost::asio::steady_timer FTimer;
    const TServeContext& FSite;
    TEndHandler FOnEnd;
    TPhase FPhase = TPhase::Head;
    boost::beast::http::request_parser<boost::beast::http::empty_body> FParser;
    std::array<char, 4096> FIn;
    std::string FHead;  // what came of the head so far
    size_t FParsed = 0; // how much of it the parser took
    TBookFile FFile;
    int64_t FLeft = 0; // bytes of the file still to send
    std::vector<char> FOut;
    size_t FDrained = 0;
};
