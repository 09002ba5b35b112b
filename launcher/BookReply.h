// The answers of the book server: the status line and the headers every
// answer carries, and the short text of a refusal.
#pragma once

#include <cstdint>
#include <string>

// The head of a 200 answer for a body of length bytes of that media type.
std::string FileReplyHead(const std::string& type, int64_t length);

// A refusal (400, 403, 404, 405, 431): its head, and its text unless the
// request was a HEAD.
std::string ErrorReply(int status, bool withBody);
