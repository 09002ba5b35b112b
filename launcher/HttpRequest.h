// The request head the book server reads, parsed strictly: anything a browser
// would not send is refused rather than guessed at. And the percent-escapes of
// request targets, both ways.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

struct THttpRequest {
    std::string Method;                                       // as sent: methods are case-sensitive
    std::string Target;                                       // the request target, undecoded
    std::string Version;                                      // "HTTP/1.0" or "HTTP/1.1"
    std::vector<std::pair<std::string, std::string>> Headers; // values without surrounding blanks

    // Every value of the header of that name (names compare without case).
    std::vector<std::string> HeaderValues(const std::string& name) const;
};

// Longest head the server reads, and most header lines it takes.
constexpr size_t kMaxRequestHead = 8192;
constexpr size_t kMaxHeaderLines = 100;

// Length of the head in buffer up to and including its blank line, or
// std::string::npos while the blank line has not arrived.
size_t FindHeadEnd(const std::string& buffer);

// Parses a head that ends with its blank line ("\r\n\r\n"). Lines end with
// CR LF only; header names are tokens with the colon right after them;
// folded lines, control characters and other versions are refused (false).
bool ParseRequestHead(const std::string& head, THttpRequest& out);

// Replaces each %XX (two hexadecimal digits, either case) by its byte, once.
// False for a '%' without two hexadecimal digits after it.
bool PercentDecode(const std::string& in, std::string& out);

// Escapes every byte but letters, digits, "-._~" and '/' as %XX (upper case).
std::string PercentEncodePath(const std::string& path);
