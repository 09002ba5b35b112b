// The request rules of the book server, in the order they are checked: a
// well-formed head (400, or 431 when too long), the Host of this server only,
// against DNS rebinding (403), no other origin or site (403), GET and HEAD
// only (405), a plain file under the working folder (404). One request per
// connection, answered with "Connection: close".
#include "launcher/BookConnection.h"

#include "launcher/BookPath.h"
#include "launcher/ContentTypes.h"
#include "launcher/HttpRequest.h"

#include "base/Format.h"
#include "base/Os.h"

#include <chrono>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kLingerMs = 2000; // what the peer still sends is read for so long
constexpr int32_t kChunk = 64 * 1024;

enum class HeadResult { Complete, TooLarge, Gone };

// Deadlines of "no limit" stay in the far future.
Clock::time_point DeadlineAfter(int ms) {
    return ms < 0 ? Clock::time_point::max() : Clock::now() + std::chrono::milliseconds(ms);
}

int RemainingMs(Clock::time_point deadline) {
    if (deadline == Clock::time_point::max())
        return -1;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? int(left.count()) : 0;
}

// Reads until the blank line; whatever follows it is left unread.
HeadResult ReadHead(Net::Socket s, const TServeContext& site, std::string& head) {
    Clock::time_point deadline = DeadlineAfter(site.IdleTimeoutMs);
    char buffer[2048];
    for (;;) {
        size_t end = FindHeadEnd(head);
        if (end != std::string::npos) {
            head.resize(end);
            return end > kMaxRequestHead ? HeadResult::TooLarge : HeadResult::Complete;
        }
        if (head.size() > kMaxRequestHead)
            return HeadResult::TooLarge;
        if (Net::Wait(s, false, site.Wake, RemainingMs(deadline)) != Net::WaitResult::Ready)
            return HeadResult::Gone;
        int n = Net::Recv(s, buffer, sizeof buffer);
        if (n == 0 || n == Net::ioFailed)
            return HeadResult::Gone;
        if (n > 0)
            head.append(buffer, size_t(n));
    }
}

bool SendAll(Net::Socket s, const TServeContext& site, const char* data, size_t size) {
    while (size > 0) {
        int n = Net::Send(s, data, size > size_t(kChunk) ? kChunk : int(size));
        if (n == Net::ioFailed)
            return false;
        if (n == Net::ioWouldBlock) {
            if (Net::Wait(s, true, site.Wake, site.IdleTimeoutMs) != Net::WaitResult::Ready)
                return false;
            continue;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

const char* ReasonFor(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 431:
        return "Request Header Fields Too Large";
    default:
        return "Internal Server Error";
    }
}

// The status line and the headers every answer carries. no-referrer keeps
// the secret prefix out of requests to other sites; same-origin keeps other
// pages from embedding the files.
std::string ResponseHead(int status, const std::string& type, int64_t length,
                         const std::string& extra) {
    return Format("HTTP/1.1 %d %s\r\n", {status, ReasonFor(status)}) + "Content-Type: " + type +
           "\r\n" + Format("Content-Length: %d\r\n", {length}) +
           "X-Content-Type-Options: nosniff\r\n"
           "Cache-Control: no-store\r\n"
           "Referrer-Policy: no-referrer\r\n"
           "Cross-Origin-Resource-Policy: same-origin\r\n" +
           extra + "Connection: close\r\n\r\n";
}

void SendError(Net::Socket s, const TServeContext& site, int status, bool withBody) {
    std::string body = Format("%d %s\n", {status, ReasonFor(status)});
    std::string extra = status == 405 ? "Allow: GET, HEAD\r\n" : "";
    std::string reply =
        ResponseHead(status, "text/plain; charset=utf-8", int64_t(body.size()), extra);
    if (withBody)
        reply += body;
    SendAll(s, site, reply.data(), reply.size());
}

// Exactly one Host, naming this server as the browser was told to reach it.
bool IsOwnHost(const THttpRequest& request, const TServeContext& site) {
    std::vector<std::string> hosts = request.HeaderValues("Host");
    return hosts.size() == 1 && hosts[0] == Format("127.0.0.1:%d", {int(site.Port)});
}

// Origin and Sec-Fetch-Site are sent by browsers for requests another page
// makes; either one naming somebody else refuses the request.
bool IsOwnOrigin(const THttpRequest& request, const TServeContext& site) {
    std::string own = Format("http://127.0.0.1:%d", {int(site.Port)});
    for (const std::string& origin : request.HeaderValues("Origin"))
        if (origin != own)
            return false;
    for (const std::string& fetchSite : request.HeaderValues("Sec-Fetch-Site"))
        if (fetchSite != "same-origin" && fetchSite != "none")
            return false;
    return true;
}

// The status for the request, and the file for a 200.
int Judge(const THttpRequest& request, const TServeContext& site, std::string& path) {
    if (!IsOwnHost(request, site) || !IsOwnOrigin(request, site))
        return 403;
    if (request.Method != "GET" && request.Method != "HEAD")
        return 405;
    std::vector<std::string> names;
    if (!SplitBookTarget(request.Target, site.Prefix, names) ||
        !FindBookFile(site.Root, names, path))
        return 404;
    return 200;
}

// Streams the file after its head; a file that shrinks meanwhile ends the
// connection early, which the peer sees as a short body.
void SendFile(Net::Socket s, const TServeContext& site, const std::string& path, bool withBody) {
    Os::FileHandle h = Os::FileOpen(path, Os::fmOpenRead | Os::fmShareDenyNone);
    int64_t size = h == Os::InvalidHandle ? -1 : Os::FileSeek(h, 0, 2);
    if (size < 0 || Os::FileSeek(h, 0, 0) != 0) {
        if (h != Os::InvalidHandle)
            Os::FileClose(h);
        SendError(s, site, 404, withBody);
        return;
    }
    std::string head = ResponseHead(200, ContentTypeFor(path), size, "");
    bool ok = SendAll(s, site, head.data(), head.size());
    std::vector<char> buffer(static_cast<size_t>(kChunk));
    for (int64_t left = size; ok && withBody && left > 0;) {
        int32_t n = Os::FileRead(h, buffer.data(), left < kChunk ? int32_t(left) : kChunk);
        ok = n > 0 && SendAll(s, site, buffer.data(), size_t(n));
        left -= n;
    }
    Os::FileClose(h);
}

// Closing with unread bytes makes the system reset the connection, which can
// destroy the answer before the peer reads it: the end of sending is
// announced and what still comes is read and dropped, for a short while.
void Linger(Net::Socket s, Net::Socket wake) {
    Net::ShutdownSend(s);
    Clock::time_point deadline = DeadlineAfter(kLingerMs);
    char buffer[4096];
    for (int total = 0; total < 1024 * 1024;) {
        if (Net::Wait(s, false, wake, RemainingMs(deadline)) != Net::WaitResult::Ready)
            return;
        int n = Net::Recv(s, buffer, sizeof buffer);
        if (n == 0 || n == Net::ioFailed)
            return;
        total += n > 0 ? n : 0;
    }
}

void Serve(Net::Socket s, const TServeContext& site) {
    std::string head;
    HeadResult got = ReadHead(s, site, head);
    if (got == HeadResult::Gone)
        return;
    THttpRequest request;
    if (got == HeadResult::TooLarge) {
        SendError(s, site, 431, true);
    } else if (!ParseRequestHead(head, request)) {
        SendError(s, site, 400, true);
    } else {
        std::string path;
        int status = Judge(request, site, path);
        bool withBody = request.Method != "HEAD";
        if (status == 200)
            SendFile(s, site, path, withBody);
        else
            SendError(s, site, status, withBody);
    }
    Linger(s, site.Wake);
}

} // namespace

void ServeConnection(Net::Socket s, const TServeContext& site) {
    try {
        Serve(s, site);
    } catch (...) {
        // Out of memory or a failing format: the connection ends, the server goes on.
    }
}
