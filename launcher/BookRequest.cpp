#include "launcher/BookRequest.h"

#include "launcher/BookPath.h"

#include "base/Format.h"

#include <iterator>
#include <vector>

namespace {

namespace http = boost::beast::http;

std::vector<std::string> Values(const TRequestHead& head, const char* name) {
    std::vector<std::string> values;
    auto range = head.equal_range(name);
    for (auto it = range.first; it != range.second; ++it)
        values.emplace_back(it->value());
    return values;
}

// Visible ASCII only: a target carries no blanks, controls or raw 8-bit bytes.
bool IsTargetText(boost::beast::string_view s) {
    for (unsigned char c : s)
        if (c < 0x21 || c > 0x7E)
            return false;
    return !s.empty();
}

// A line that starts with a blank continues the one before it; the parser
// would join them, which the server never guesses at.
bool HasFoldedLine(const std::string& raw) {
    return raw.find("\n ") != std::string::npos || raw.find("\n\t") != std::string::npos;
}

// Exactly one Host, naming this server as the browser was told to reach it.
bool IsOwnHost(const TRequestHead& head, const TServeContext& site) {
    std::vector<std::string> hosts = Values(head, "Host");
    return hosts.size() == 1 && hosts[0] == Format("127.0.0.1:%d", {int(site.Port)});
}

// Origin and Sec-Fetch-Site are sent by browsers for requests another page
// makes; either one naming somebody else refuses the request.
bool IsOwnOrigin(const TRequestHead& head, const TServeContext& site) {
    std::string own = Format("http://127.0.0.1:%d", {int(site.Port)});
    for (const std::string& origin : Values(head, "Origin"))
        if (origin != own)
            return false;
    for (const std::string& fetchSite : Values(head, "Sec-Fetch-Site"))
        if (fetchSite != "same-origin" && fetchSite != "none")
            return false;
    return true;
}

} // namespace

bool IsStrictHead(const std::string& raw, const TRequestHead& head) {
    return (head.version() == 10 || head.version() == 11) && IsTargetText(head.target()) &&
           !HasFoldedLine(raw) &&
           size_t(std::distance(head.begin(), head.end())) <= kMaxHeaderLines;
}

const char kIconTarget[] = "/favicon.ico";

TJudgement JudgeRequest(const TRequestHead& head, const TServeContext& site) {
    TJudgement judgement;
    if (!IsOwnHost(head, site) || !IsOwnOrigin(head, site)) {
        judgement.Status = 403;
        return judgement;
    }
    std::string method(head.method_string());
    if (method != "GET" && method != "HEAD") {
        judgement.Status = 405;
        return judgement;
    }
    // The icon is the player's, the same for every book: no prefix guards it.
    if (head.target() == kIconTarget) {
        judgement.Status = 200;
        judgement.Icon = true;
        return judgement;
    }
    std::vector<std::string> names;
    if (SplitBookTarget(std::string(head.target()), site.Prefix, names) &&
        FindBookFile(site.Root, names, judgement.Path))
        judgement.Status = 200;
    return judgement;
}
