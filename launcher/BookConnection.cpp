#include "launcher/BookConnection.h"

#include "launcher/BookReply.h"
#include "launcher/BookRequest.h"
#include "launcher/ContentTypes.h"
#include "launcher/PlayerIcon.h"

#include <boost/asio/write.hpp>

#include <algorithm>

namespace {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using boost::system::error_code;

constexpr int kLingerMs = 2000;              // what the peer still sends is read for so long
constexpr size_t kLingerBytes = 1024 * 1024; // and up to so much
constexpr int64_t kChunk = 64 * 1024;

} // namespace

TBookConnection::TBookConnection(asio::ip::tcp::socket socket, const TServeContext& site,
                                 TEndHandler onEnd)
    : FSocket(std::move(socket)), FTimer(FSocket.get_executor()), FSite(site),
      FOnEnd(std::move(onEnd)) {
    FParser.eager(false); // the head only: a body is never read as a request
    // The head's own limit is checked on the bytes read; this one only stops
    // the parser from asking for more before that.
    FParser.header_limit(std::uint32_t(kMaxRequestHead + FIn.size()));
}

void TBookConnection::Start() {
    ArmTimer(FSite.HeadTimeoutMs);
    ReadHead();
}

void TBookConnection::Close() {
    if (FPhase == TPhase::Closed)
        return;
    FPhase = TPhase::Closed;
    error_code ignored;
    // Cancelled first: Wine does not end a send that has waited on its peer
    // for a while when the socket is only closed, and the server's thread
    // would wait for it for ever.
    FSocket.cancel(ignored);
    FSocket.close(ignored);
    FTimer.cancel(ignored);
    TEndHandler onEnd = std::move(FOnEnd);
    FOnEnd = nullptr;
    if (onEnd)
        onEnd(this);
}

// Every completion comes here: once closed, nothing more happens; a step that
// fails (out of memory) ends this connection and nothing else.
template <class Step> void TBookConnection::Guarded(Step step) {
    if (FPhase == TPhase::Closed)
        return;
    try {
        step();
    } catch (...) {
        Close();
    }
}

// One deadline at a time: setting it again cancels the one before.
void TBookConnection::ArmTimer(int milliseconds) {
    if (milliseconds < 0) {
        FTimer.expires_at(asio::steady_timer::time_point::max());
        return;
    }
    FTimer.expires_after(std::chrono::milliseconds(milliseconds));
    FTimer.async_wait([self = shared_from_this()](error_code ec) {
        // A deadline set anew after this one fired lies in the future.
        if (!ec && self->FTimer.expiry() <= asio::steady_timer::clock_type::now())
            self->Close();
    });
}

void TBookConnection::ReadHead() {
    FSocket.async_read_some(asio::buffer(FIn),
                            [self = shared_from_this()](error_code ec, size_t count) {
                                self->Guarded([&] {
                                    if (ec)
                                        self->Close(); // the peer left, or a deadline passed
                                    else
                                        self->OnHeadBytes(count);
                                });
                            });
}

void TBookConnection::OnHeadBytes(size_t count) {
    FHead.append(FIn.data(), count);
    error_code ec;
    for (;;) {
        size_t used = FParser.put(asio::buffer(FHead.data() + FParsed, FHead.size() - FParsed), ec);
        FParsed += used;
        if (FParser.is_header_done() || (ec && ec != http::error::need_more) || used == 0)
            break;
        ec = {};
    }
    if (FParser.is_header_done()) {
        FHead.resize(FParsed); // what follows the blank line is never looked at
        const TRequestHead& head = FParser.get();
        if (FParsed > kMaxRequestHead)
            Answer(431, true, "");
        else if (!IsStrictHead(FHead, head))
            Answer(400, true, "");
        else
            Answer(JudgeRequest(head, FSite), head.method_string() != "HEAD");
    } else if (ec == http::error::header_limit || FHead.size() > kMaxRequestHead) {
        Answer(431, true, "");
    } else if (ec && ec != http::error::need_more) {
        Answer(400, true, "");
    } else {
        ReadHead();
    }
}

void TBookConnection::Answer(const TJudgement& judgement, bool withBody) {
    if (!judgement.Icon) {
        Answer(judgement.Status, withBody, judgement.Path);
        return;
    }
    FPhase = TPhase::Answering;
    ArmTimer(FSite.StallTimeoutMs);
    const std::string& icon = PlayerIconFile();
    std::string head = FileReplyHead(ContentTypeFor(kIconTarget), int64_t(icon.size()));
    FOut.assign(head.begin(), head.end());
    if (withBody)
        FOut.insert(FOut.end(), icon.begin(), icon.end());
    Write();
}

// The file, or the refusal. A file that cannot be opened as a plain file
// (gone meanwhile, a FIFO, a link) is not found.
void TBookConnection::Answer(int status, bool withBody, const std::string& path) {
    FPhase = TPhase::Answering;
    ArmTimer(FSite.StallTimeoutMs);
    std::string head;
    if (status == 200 && FFile.Open(path)) {
        head = FileReplyHead(ContentTypeFor(path), FFile.Size());
        FLeft = withBody ? FFile.Size() : 0;
    } else {
        head = ErrorReply(status == 200 ? 404 : status, withBody);
    }
    FOut.assign(head.begin(), head.end());
    Write();
}

void TBookConnection::Write() {
    asio::async_write(FSocket, asio::buffer(FOut),
                      [self = shared_from_this()](error_code ec, size_t) {
                          self->Guarded([&] {
                              if (ec)
                                  self->Close();
                              else
                                  self->OnWritten();
                          });
                      });
}

// The next chunk of the file; a file that shrinks meanwhile ends the
// connection early, which the peer sees as a short body.
void TBookConnection::OnWritten() {
    if (FLeft == 0) {
        Linger();
        return;
    }
    ArmTimer(FSite.StallTimeoutMs);
    FOut.resize(size_t(std::min(FLeft, kChunk)));
    int32_t n = FFile.Read(FOut.data(), int32_t(FOut.size()));
    if (n <= 0) {
        Close();
        return;
    }
    FOut.resize(size_t(n));
    FLeft -= n;
    Write();
}

// Closing with unread bytes makes the system reset the connection, which can
// destroy the answer before the peer reads it: the end of sending is
// announced and what still comes is read and dropped, for a short while.
void TBookConnection::Linger() {
    FPhase = TPhase::Lingering;
    error_code ignored;
    FSocket.shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
    ArmTimer(kLingerMs);
    Drain();
}

void TBookConnection::Drain() {
    FSocket.async_read_some(asio::buffer(FIn),
                            [self = shared_from_this()](error_code ec, size_t count) {
                                self->Guarded([&] {
                                    self->FDrained += count;
                                    if (ec || self->FDrained >= kLingerBytes)
                                        self->Close();
                                    else
                                        self->Drain();
                                });
                            });
}
