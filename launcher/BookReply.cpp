#include "launcher/BookReply.h"

#include "base/Format.h"

namespace {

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

// The book's files do not change while the server runs, and every run draws
// a new prefix, so that a URL names one file of one run: the browser may keep
// an answer for the life of the server without ever seeing a stale one, and a
// movie that loads its images again gets them from its cache. "private"
// keeps them out of shared caches. Refusals are never kept.
const char kKeepForTheRun[] = "Cache-Control: private, max-age=86400, immutable\r\n";
const char kKeepNothing[] = "Cache-Control: no-store\r\n";

// no-referrer keeps the secret prefix out of requests to other sites;
// same-origin keeps other pages from embedding the files.
std::string ReplyHead(int status, const std::string& type, int64_t length, const char* caching,
                      const std::string& extra) {
    return Format("HTTP/1.1 %d %s\r\n", {status, ReasonFor(status)}) + "Content-Type: " + type +
           "\r\n" + Format("Content-Length: %d\r\n", {length}) +
           "X-Content-Type-Options: nosniff\r\n" + caching +
           "Referrer-Policy: no-referrer\r\n"
           "Cross-Origin-Resource-Policy: same-origin\r\n" +
           extra + "Connection: close\r\n\r\n";
}

} // namespace

// The page's script asks the player whether it still serves the book (and
// so whether its window is still open) by this header, which no web host
// sends: there the script never claims the book was closed.
const char kServedByThePlayer[] = "X-Quirebook: player\r\n";

std::string FileReplyHead(const std::string& type, int64_t length) {
    return ReplyHead(200, type, length, kKeepForTheRun, kServedByThePlayer);
}

std::string ErrorReply(int status, bool withBody) {
    std::string body = Format("%d %s\n", {status, ReasonFor(status)});
    std::string extra = status == 405 ? "Allow: GET, HEAD\r\n" : "";
    std::string reply =
        ReplyHead(status, "text/plain; charset=utf-8", int64_t(body.size()), kKeepNothing, extra);
    return withBody ? reply + body : reply;
}
