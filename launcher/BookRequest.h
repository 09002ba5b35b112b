// The request rules of the book server, in the order they are checked: a
// well-formed head (400, or 431 when too long), the Host of this server only,
// against DNS rebinding (403), no other origin or site (403), GET and HEAD
// only (405), a plain file under the working folder (404). One request per
// connection, answered with "Connection: close".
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

// The status for a well-formed head, and for a 200 the file's path.
int JudgeRequest(const TRequestHead& head, const TServeContext& site, std::string& path);
