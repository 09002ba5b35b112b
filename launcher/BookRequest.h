// The request rules of the book server, in the order they are checked: a
// well-formed head (400, or 431 when too long), the Host of this server only,
// against DNS rebinding (403), no other origin or site (403), GET and HEAD
// only (405), then the player's icon at /favicon.ico, which browsers ask
// the server's root for, or a plain file under the working folder (404).
// One request per connection, answered with "Connection: close".
#pragma once

#include "launcher/ServeContext.h"

#include <boost/beast/http/message.hpp>

#include <cstddef>
#include <string>

using TRequestHead = boost::beast::http::request_header<>;

// Longest head the server reads, its blank line included, and most header
// lines it takes.
constexpr size_t kMaxRequestHead = 8192;
constexpr size_t kMaxHeaderLines = 100;

// What the parser lets pass and the server still refuses, so that no two
// readers of the same bytes see different requests: versions but 1.0 and
// 1.1, a target with 8-bit bytes, folded lines (raw holds the head's bytes),
// more than kMaxHeaderLines headers.
bool IsStrictHead(const std::string& raw, const TRequestHead& head);

// Where browsers look for a site's icon when a page names none.
extern const char kIconTarget[];

// What a well-formed head gets: its status, and for a 200 the book file's
// path or the player's icon.
struct TJudgement {
    int Status = 404;
    std::string Path;
    bool Icon = false;
};

TJudgement JudgeRequest(const TRequestHead& head, const TServeContext& site);
