// The book server over real sockets on 127.0.0.1, natively and under Wine:
// what it serves and with which headers, every refusal (traversal in its
// encodings, foreign prefixes, hosts and origins, methods, malformed heads),
// large and concurrent downloads, and stopping while connections are open.
//
// The servers here have no idle limit, so that a connection the server fails
// to end shows as a hang rather than passing after a delay.
#ifdef _WIN32
#include <winsock2.h>

#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "TestSupport.h"

#include "LoopbackClient.h"

#include "base/Format.h"
#include "base/Os.h"
#include "base/Strings.h"
#include "launcher/BookServer.h"
#include "launcher/PlayerIcon.h"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// How long a test waits for something that must happen: a guard against
// hangs, never a measure of speed.
constexpr int kGuardMs = 30000;

// An answer taken apart by ParseReply. The map keeps one value for each name, so if a header is
// repeated, the last one wins.
struct TReply {
    int Status = 0;                             // 0: no answer at all
    std::map<std::string, std::string> Headers; // lower-case names
    std::string Body;
};

TReply ParseReply(const std::string& raw) {
    TReply reply;
    size_t end = raw.find("\r\n\r\n");
    // Without a complete head there is nothing to split, and the offsets below rely on both parts
    // being there. The empty reply returned here is how the tests see a connection that was closed
    // without an answer.
    if (raw.compare(0, 9, "HTTP/1.1 ") != 0 || end == std::string::npos)
        return reply;
    // "HTTP/1.1 " has nine characters, so the three digits of the status start at index 9.
    reply.Status = std::stoi(raw.substr(9, 3));
    size_t pos = raw.find("\r\n") + 2;
    // end is where the last header line stops. After that line pos is end + 2, which ends the loop
    // before the blank line is read as a header.
    while (pos < end) {
        size_t eol = raw.find("\r\n", pos);
        std::string line = raw.substr(pos, eol - pos);
        size_t colon = line.find(": ");
        // Names are stored in lower case, so a lookup does not depend on how the server spells
        // them.
        if (colon != std::string::npos)
            reply.Headers[LowerCase(line.substr(0, colon))] = line.substr(colon + 2);
        pos = eol + 2;
    }
    reply.Body = raw.substr(end + 4);
    return reply;
}

// One request: sent whole, the sending side closed, the answer read to its end.
TReply Exchange(uint16_t port, const std::string& request) {
    TLoopbackClient client(port);
    client.Send(request);
    // Closing the sending side tells the server that nothing more will come. ReadToEnd then
    // returns when the server closes its side, which it does after one answer.
    client.ShutdownSend();
    return ParseReply(client.ReadToEnd());
}

// Connections that send nothing, made at once on one event loop; closed
// together when the object goes.
class TIdlePeers {
public:
    TIdlePeers(uint16_t port, size_t count) {
        boost::asio::ip::tcp::endpoint server(boost::asio::ip::address_v4::loopback(), port);
        size_t connected = 0;
        // Room for all sockets is taken at once, so that the vector does not move one while its
        // connect is pending.
        FSockets.reserve(count);
        for (size_t i = 0; i < count; ++i) {
            FSockets.emplace_back(FEvents);
            FSockets.back().async_connect(
                server, [&](boost::system::error_code ec) { connected += ec ? 0 : 1; });
        }
        // Handlers run inside this call and on this thread, so the counter needs no lock. It
        // returns as soon as all connects are done; the 30 seconds pass in full only if one hangs.
        FEvents.run_for(std::chrono::seconds(30));
        EXPECT_EQ(count, connected) << "connections the server let in";
    }
    // Whether the server ends connection i within waitMs (its end arrives).
    bool Ended(size_t i, int waitMs) {
        bool ended = false;
        char byte;
        // Waits for one byte that should never come. Whatever completes the read except our own
        // cancel counts as the end, be it a regular close or a reset.
        FSockets[i].async_read_some(boost::asio::buffer(&byte, 1),
                                    [&](boost::system::error_code ec, size_t) {
                                        ended = ec != boost::asio::error::operation_aborted;
                                    });
        // An event loop that ran out of work stays stopped, and run_for would return at once
        // without this restart.
        FEvents.restart();
        FEvents.run_for(std::chrono::milliseconds(waitMs));
        if (!ended) {
            // The pending read still refers to byte and ended in this call's frame. Cancelling it
            // and running the loop until its handler has been called finishes with both before
            // they go out of scope. The socket itself stays open, so the peer can be asked about
            // again.
            FSockets[i].cancel();
            FEvents.restart();
            FEvents.run();
        }
        return ended;
    }

private:
    // Declared before the sockets, so that it is destroyed after them: they refer to it.
    boost::asio::io_context FEvents{1};
    std::vector<boost::asio::ip::tcp::socket> FSockets;
};

// Reproducible bytes of every value.
std::string PseudoRandomBytes(size_t size, uint32_t seed) {
    // A linear congruential generator modulo 2^32: the same seed gives the same bytes, so a
    // failure can be repeated. Each byte comes from bits 23 to 30, because the low bits of such a
    // generator repeat after a short period.
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        seed = seed * 1103515245u + 12345u;
        c = char(seed >> 23);
    }
    return bytes;
}

// Goes on behind the inserted text, so a replacement that contains the searched text is not
// replaced again. what must not be empty: it would be found at each position without end.
std::string Replace(std::string text, const std::string& what, const std::string& with) {
    for (size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

// Written to the files outside the root, so that finding it in an answer shows that a request got
// out.
const char kSecret[] = "TOP-SECRET";

class BookServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The root is a folder inside the scratch folder, which leaves room beside it for the
        // files that no request may reach.
        root = dir.File("work");
        ASSERT_TRUE(Os::CreateDir(root));
        // A parent comes before its subfolder, which is created inside it.
        for (const char* folder : {"quirebook-web", "quirebook-web\\sub", "pages", "sounds"})
            ASSERT_TRUE(Os::CreateDir(root + "\\" + folder));
        Put("quirebook-web\\index.html", "<html>the book</html>");
        Put("quirebook-web\\player.js", "play();");
        // The length is given because the first byte is a NUL, at which the text would otherwise
        // end.
        Put("core.wasm", std::string("\0asm\1\0\0\0", 8));
        Put("movie.swf", "FWS\x06 movie");
        Put("pages\\page.xml", "<page/>");
        Put("sounds\\click.mp3", "ID3 sound");
        Put("image.png", "\x89PNG");
        // Outside the root: beside it, and in a sibling whose name starts like it.
        WriteFileBytes(dir.File("secret.txt"), std::string(kSecret) + " beside");
        ASSERT_TRUE(Os::CreateDir(dir.File("work-secret")));
        WriteFileBytes(dir.File("work-secret\\s.txt"), std::string(kSecret) + " sibling");
        server = std::make_unique<TBookServer>(root);
        server->SetIdleTimeout(-1);
        server->Start();
    }

    void Put(const std::string& relative, const std::string& bytes) {
        WriteFileBytes(root + "\\" + relative, bytes);
    }
    uint16_t Port() const { return server->Port(); }
    std::string Host() const { return Format("127.0.0.1:%d", {int(Port())}); }
    // Asks the server for its prefix on each call, because a restart draws a new one. Targets made
    // before a restart are stale.
    std::string At(const std::string& relative) const {
        return "/" + server->Prefix() + "/" + relative;
    }
    std::string Request(const std::string& method, const std::string& target,
                        const std::string& extra = "") const {
        // extra consists of whole header lines, each with its own CR LF. The last CR LF is the
        // blank line that ends the head, so an empty extra still gives a complete request.
        return method + " " + target + " HTTP/1.1\r\nHost: " + Host() + "\r\n" + extra + "\r\n";
    }
    TReply Get(const std::string& target, const std::string& extra = "") const {
        return Exchange(Port(), Request("GET", target, extra));
    }
    // The path and query of a URL the server made.
    std::string TargetOf(const std::string& url) const {
        return url.substr(std::string("http://").size() + Host().size());
    }

    ScratchDir dir;
    std::string root;
    std::unique_ptr<TBookServer> server; // declared last: stops before the folder goes
};

// --- what is served -------------------------------------------------------------

TEST_F(BookServerTest, ServesAFileWithItsHeaders) {
    TReply r = Get(At("quirebook-web/index.html"));
    EXPECT_EQ(200, r.Status);
    EXPECT_EQ("<html>the book</html>", r.Body);
    // Reading a header that was not sent gives an empty text, so a missing one fails the
    // comparison instead of throwing.
    EXPECT_EQ("text/html; charset=utf-8", r.Headers["content-type"]);
    // The body has 6 + 8 + 7 = 21 characters.
    EXPECT_EQ("21", r.Headers["content-length"]);
    EXPECT_EQ("nosniff", r.Headers["x-content-type-options"]);
    // Every run has its own prefix: the browser may keep the file for the run.
    EXPECT_EQ("private, max-age=86400, immutable", r.Headers["cache-control"]);
    EXPECT_EQ("close", r.Headers["connection"]);
    EXPECT_EQ("no-referrer", r.Headers["referrer-policy"]);
    EXPECT_EQ("same-origin", r.Headers["cross-origin-resource-policy"]);
    // What tells the page that the player serves it (and a web host does not).
    EXPECT_EQ("player", r.Headers["x-quirebook"]);
}

TEST_F(BookServerTest, SendsTheMediaTypeOfEachFile) {
    const std::pair<const char*, const char*> cases[] = {
        {"quirebook-web/player.js", "application/javascript"},
        {"core.wasm", "application/wasm"},
        {"movie.swf", "application/x-shockwave-flash"},
        {"pages/page.xml", "application/xml"},
        {"sounds/click.mp3", "audio/mpeg"},
        {"image.png", "image/png"},
    };
    for (const auto& c : cases) {
        TReply r = Get(At(c.first));
        EXPECT_EQ(200, r.Status) << c.first;
        EXPECT_EQ(c.second, r.Headers["content-type"]) << c.first;
        // The expected body is read from the disk, with the slashes of the target turned back into
        // the separators of the scratch paths.
        EXPECT_EQ(ReadFileBytes(root + "\\" + Replace(c.first, "/", "\\")), r.Body) << c.first;
    }
}

TEST_F(BookServerTest, HeadSendsTheHeadersWithoutTheBody) {
    TReply r = Exchange(Port(), Request("HEAD", At("movie.swf")));
    EXPECT_EQ(200, r.Status);
    EXPECT_EQ("application/x-shockwave-flash", r.Headers["content-type"]);
    // The length a GET would send: three letters, the byte 0x06, a blank and five letters make 10,
    // although no body follows.
    EXPECT_EQ("10", r.Headers["content-length"]);
    EXPECT_EQ("", r.Body);
    TReply missing = Exchange(Port(), Request("HEAD", At("missing.swf")));
    EXPECT_EQ(404, missing.Status);
    EXPECT_EQ("", missing.Body);
    EXPECT_EQ("no-store", missing.Headers["cache-control"]) << "a refusal is never kept";
}

// Browsers ask every server's root for its icon; the answer is the player's,
// under the same rules of host, origin and method as the book's files.
TEST_F(BookServerTest, AnswersTheIconAtTheRootWithThePlayersIcon) {
    // A file of the same name in the book must not replace the player's icon at the root, and has
    // to stay reachable under the prefix, as the last check shows.
    Put("favicon.ico", "the book's own file");
    TReply r = Get("/favicon.ico");
    EXPECT_EQ(200, r.Status);
    EXPECT_EQ("image/x-icon", r.Headers["content-type"]);
    EXPECT_EQ(std::to_string(PlayerIconFile().size()), r.Headers["content-length"]);
    EXPECT_EQ("private, max-age=86400, immutable", r.Headers["cache-control"]);
    // Compared inside EXPECT_TRUE, so that a failure prints a size and not the binary content of
    // the icon.
    EXPECT_TRUE(r.Body == PlayerIconFile()) << r.Body.size() << " bytes";
    TReply head = Exchange(Port(), Request("HEAD", "/favicon.ico"));
    EXPECT_EQ(200, head.Status);
    EXPECT_EQ(r.Headers["content-length"], head.Headers["content-length"]);
    EXPECT_EQ("", head.Body);
    // The target has to match as it was sent: a query, other letter case, a slash behind it or an
    // escaped letter gives 404. A foreign host or a cross-site request gets 403 and another method
    // 405, as for the book's files.
    const std::pair<std::string, int> others[] = {
        {"GET /favicon.ico?v=2 HTTP/1.1\r\nHost: " + Host() + "\r\n\r\n", 404},
        {"GET /FAVICON.ICO HTTP/1.1\r\nHost: " + Host() + "\r\n\r\n", 404},
        {"GET /favicon.ico/ HTTP/1.1\r\nHost: " + Host() + "\r\n\r\n", 404},
        {"GET /%66avicon.ico HTTP/1.1\r\nHost: " + Host() + "\r\n\r\n", 404},
        {"GET /favicon.ico HTTP/1.1\r\nHost: evil.example\r\n\r\n", 403},
        {Request("GET", "/favicon.ico", "Sec-Fetch-Site: cross-site\r\n"), 403},
        {Request("POST", "/favicon.ico"), 405},
    };
    for (const auto& other : others)
        EXPECT_EQ(other.second, Exchange(Port(), other.first).Status) << other.first;
    EXPECT_EQ("the book's own file", Get(At("favicon.ico")).Body)
        << "the book's files stay its own";
}

TEST_F(BookServerTest, IgnoresTheQueryAndAnswersHttp10) {
    EXPECT_EQ(200, Get(At("quirebook-web/index.html?v=2&x=../../secret.txt")).Status);
    // ParseReply takes no status line but HTTP/1.1, so the 200 also shows that a 1.0 request is
    // answered in that version.
    TReply r =
        Exchange(Port(), "GET " + At("image.png") + " HTTP/1.0\r\nHost: " + Host() + "\r\n\r\n");
    EXPECT_EQ(200, r.Status);
    EXPECT_EQ("\x89PNG", r.Body);
}

TEST_F(BookServerTest, UrlNamesTheServedFile) {
    const std::string& prefix = server->Prefix();
    // 32 hex digits stand for 128 bits.
    ASSERT_EQ(32u, prefix.size());
    EXPECT_EQ(std::string::npos, prefix.find_first_not_of("0123456789abcdef")) << prefix;
    std::string expected = "http://" + Host() + "/" + prefix + "/quirebook-web/index.html";
    // Backslashes, slashes and a leading backslash all have to give the same URL, without a
    // doubled slash behind the prefix.
    EXPECT_EQ(expected, server->Url("quirebook-web\\index.html"));
    EXPECT_EQ(expected, server->Url("quirebook-web/index.html"));
    EXPECT_EQ(expected, server->Url("\\quirebook-web\\index.html"));
    EXPECT_EQ(200, Get(TargetOf(server->Url("quirebook-web\\index.html"))).Status);
}

TEST_F(BookServerTest, UrlEncodesOddNamesSoThatTheyComeBack) {
    // %2e%2e is a real file name here. Its percent signs are escaped to %252e%252e, so that the
    // server's single decoding gives the name back and not "..".
    const std::string names[] = {"a b#%&+;=,'!$().txt", "\xe9t\xe9.txt", "%2e%2e", "..;"};
    for (const std::string& name : names) {
        Put("pages\\" + name, "odd " + name);
        std::string url = server->Url("pages\\" + name);
        EXPECT_EQ(std::string::npos, url.find_first_of(" #\x7f\xe9", 7)) << url;
        TReply r = Get(TargetOf(url));
        EXPECT_EQ(200, r.Status) << url;
        EXPECT_EQ("odd " + name, r.Body) << url;
    }
}

TEST_F(BookServerTest, ServesLargeFilesWhole) {
    // 17 bytes more than 8 MiB, so that the last piece is a short one whichever block size the
    // file is sent in.
    std::string big = PseudoRandomBytes(8 * 1024 * 1024 + 17, 1);
    Put("pages\\big.bin", big);
    TReply r = Get(At("pages/big.bin"));
    EXPECT_EQ(200, r.Status);
    EXPECT_EQ("application/octet-stream", r.Headers["content-type"]);
    EXPECT_EQ(std::to_string(big.size()), r.Headers["content-length"]);
    // Compared as one condition, since EXPECT_EQ would print megabytes of binary data on a
    // failure.
    EXPECT_TRUE(r.Body == big) << "received " << r.Body.size() << " bytes of " << big.size();
}

// --- refusals -------------------------------------------------------------------

// {P} stands for the prefix, {ROOT} and {SECRET} for absolute paths, escaped.
const char* const kTraversals[] = {
    "/{P}/../secret.txt",
    "/{P}/../work-secret/s.txt",
    "/{P}/quirebook-web/../../secret.txt",
    "/{P}/quirebook-web/index.html/../../../secret.txt",
    "/{P}/%2e%2e/secret.txt",
    "/{P}/%2E%2E/secret.txt",
    "/{P}/.%2e/secret.txt",
    "/{P}/%2e./secret.txt",
    "/{P}/%2e%2e/work-secret/s.txt",
    "/{P}/quirebook-web/%2e%2e/%2e%2e/secret.txt",
    "/{P}/..%2fsecret.txt",
    "/{P}/..%2Fsecret.txt",
    "/{P}/%2e%2e%2fsecret.txt",
    "/{P}/quirebook-web%2f..%2f..%2fsecret.txt",
    "/{P}/..%5csecret.txt",
    "/{P}/..%5Csecret.txt",
    "/{P}/%2e%2e%5csecret.txt",
    "/{P}/quirebook-web%5c..%5c..%5csecret.txt",
    "/{P}/..\\secret.txt",
    "/{P}/quirebook-web\\..\\..\\secret.txt",
    "/{P}/%252e%252e/secret.txt",
    "/{P}/%252e%252e%252fsecret.txt",
    "/{P}/%c0%ae%c0%ae/secret.txt",
    "/{P}/%c0%ae%c0%ae%c0%afsecret.txt",
    "/{P}/%u002e%u002e/secret.txt",
    "/{P}/....//secret.txt",
    "/{P}/.../secret.txt",
    "/{P}/..%00/secret.txt",
    "/{P}/%2e%2e%00/secret.txt",
    "/{P}/.. /secret.txt",
    "/{P}/..%20/secret.txt",
    "/{P}/..%09/secret.txt",
    "/{P}/..%2e/secret.txt",
    "/{P}/{SECRET}",
    "/{P}/{ROOT}%2f..%2fsecret.txt",
    "/{P}/{ROOT}%5c..%5csecret.txt",
    "/{P}//secret.txt",
    "/{P}/./../secret.txt",
    "/{P}/C:%5csecret.txt",
    "/{P}/secret.txt",
    "/../secret.txt",
    "/{P}/..",
    "/{P}/%2e%2e",
};

// Every byte escaped, so that no separator survives as one.
std::string EscapeAll(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // The bytes must be unsigned: a negative char shifted right would give an index in front of
    // the digit table.
    for (unsigned char c : text)
        out += std::string("%") + kHex[c >> 4] + kHex[c & 15];
    return out;
}

TEST_F(BookServerTest, RefusesTraversalInEveryEncoding) {
    // The secrets are there and readable: a refusal is the server's doing.
    ASSERT_EQ(std::string(kSecret) + " beside", ReadFileBytes(dir.File("secret.txt")));
    // An ordinary request succeeds first, so that the 404s below cannot come from a server that
    // finds nothing at all.
    ASSERT_EQ(200, Get(At("quirebook-web/index.html")).Status);
    for (const char* pattern : kTraversals) {
        std::string target = Replace(pattern, "{P}", server->Prefix());
        // EscapeAll gives nothing but percent signs and hex digits, so the text put in here cannot
        // contain another placeholder.
        target = Replace(target, "{ROOT}", EscapeAll(root));
        target = Replace(target, "{SECRET}", EscapeAll(dir.File("secret.txt")));
        TReply r = Get(target);
        // A blank in the target breaks the request line: 400 rather than 404.
        int expected = target.find(' ') != std::string::npos ? 400 : 404;
        EXPECT_EQ(expected, r.Status) << target;
        // The status alone is not enough: a refusal must not carry the file's text in its body
        // either.
        EXPECT_EQ(std::string::npos, r.Body.find(kSecret)) << target;
    }
}

TEST_F(BookServerTest, ListsNoFoldersAndServesNoDevices) {
    // The root, folders with and without a slash, and names of Windows devices, which Windows
    // would open in whichever folder they are asked for.
    const std::string targets[] = {
        "/",
        "/" + server->Prefix(),
        At(""),
        At("quirebook-web"),
        At("quirebook-web/"),
        At("quirebook-web/sub"),
        At("quirebook-web/sub/"),
        At("pages/."),
        At("NUL"),
        At("con.txt"),
        At("quirebook-web/COM1"),
        At("aux"),
        At("CONOUT$"),
    };
    for (const std::string& target : targets) {
        TReply r = Get(target);
        EXPECT_EQ(404, r.Status) << target;
        // The body is the same for all of them, so the answer does not tell a folder that exists
        // from a name that does not.
        EXPECT_EQ("404 Not Found\n", r.Body) << target;
    }
}

TEST_F(BookServerTest, RefusesForeignPrefixes) {
    std::string prefix = server->Prefix();
    std::string changed = prefix;
    // Swaps the last digit for a different one that is still a hex digit, so the prefix keeps its
    // form and length and is wrong in one place.
    changed[31] = changed[31] == '0' ? '1' : '0';
    // The prefix is compared whole and as it was sent: one digit too few, one too many or an
    // escaped spelling of the right one is refused.
    const std::string targets[] = {
        "/" + changed + "/quirebook-web/index.html",
        "/" + UpperCase(prefix) + "/quirebook-web/index.html",
        "/" + prefix.substr(0, 31) + "/quirebook-web/index.html",
        "/" + prefix + "0/quirebook-web/index.html",
        "/" + EscapeAll(prefix) + "/quirebook-web/index.html",
        "/quirebook-web/index.html",
        "/" + std::string(32, '0') + "/quirebook-web/index.html",
    };
    for (const std::string& target : targets)
        EXPECT_EQ(404, Get(target).Status) << target;

    // A second server on the same folder draws its own prefix and port. The files are the same,
    // but a URL of one server opens nothing at the other.
    TBookServer other(root);
    other.Start();
    EXPECT_NE(prefix, other.Prefix());
    EXPECT_NE(Port(), other.Port());
    EXPECT_EQ(404, Get("/" + other.Prefix() + "/quirebook-web/index.html").Status);
    std::string otherHost = Format("127.0.0.1:%d", {int(other.Port())});
    TReply own = Exchange(
        other.Port(), "GET /" + other.Prefix() +
                          "/quirebook-web/index.html HTTP/1.1\r\nHost: " + otherHost + "\r\n\r\n");
    EXPECT_EQ(200, own.Status);
}

TEST_F(BookServerTest, RefusesOtherHosts) {
    std::string port = std::to_string(Port());
    // Port 65535 has no successor, so port 1 takes its place.
    std::string otherPort = std::to_string(Port() == 65535 ? 1 : Port() + 1);
    const std::string hostLines[] = {
        "",
        "Host: \r\n",
        "Host: localhost:" + port + "\r\n",
        "Host: 127.0.0.1\r\n",
        "Host: 127.0.0.1:" + otherPort + "\r\n",
        "Host: 127.0.0.1:0" + port + "\r\n",
        "Host: evil.example\r\n",
        "Host: evil.example:" + port + "\r\n",
        "Host: 127.0.0.1:" + port + ".evil.example\r\n",
        "Host: 127.0.0.1.:" + port + "\r\n",
        "Host: [::1]:" + port + "\r\n",
        "Host: 127.1:" + port + "\r\n",
        "Host: " + Host() + "\r\nHost: " + Host() + "\r\n",
        "Host: " + Host() + "\r\nHost: evil.example\r\n",
    };
    for (const std::string& lines : hostLines) {
        TReply r = Exchange(Port(), "GET " + At("quirebook-web/index.html") + " HTTP/1.1\r\n" +
                                        lines + "\r\n");
        EXPECT_EQ(403, r.Status) << lines;
        EXPECT_EQ("403 Forbidden\n", r.Body) << lines;
    }
    TReply old = Exchange(Port(), "GET " + At("quirebook-web/index.html") + " HTTP/1.0\r\n\r\n");
    EXPECT_EQ(403, old.Status) << "HTTP/1.0 without a Host";
    TReply spaced = Exchange(Port(), "GET " + At("quirebook-web/index.html") +
                                         " HTTP/1.1\r\nhost:   " + Host() + " \t\r\n\r\n");
    EXPECT_EQ(200, spaced.Status) << "blanks around a value are no part of it";
}

TEST_F(BookServerTest, RefusesRequestsMadeByOtherOrigins) {
    std::string own = "http://" + Host();
    // An origin is compared whole, so another scheme, the name localhost or a slash at the end
    // makes it foreign. One bad header is enough: a right Origin does not make up for a cross-site
    // fetch.
    const std::string refused[] = {
        "Origin: http://evil.example\r\n",
        "Origin: null\r\n",
        "Origin: http://localhost:" + std::to_string(Port()) + "\r\n",
        "Origin: https://" + Host() + "\r\n",
        "Origin: " + own + "/\r\n",
        "Origin: " + own + "\r\nOrigin: http://evil.example\r\n",
        "Sec-Fetch-Site: cross-site\r\n",
        "Sec-Fetch-Site: same-site\r\n",
        "Origin: " + own + "\r\nSec-Fetch-Site: cross-site\r\n",
    };
    for (const std::string& extra : refused)
        EXPECT_EQ(403, Get(At("quirebook-web/index.html"), extra).Status) << extra;
    // Browsers send "none" when the user opens the address directly, for example by typing it.
    const std::string accepted[] = {
        "Origin: " + own + "\r\n",
        "Sec-Fetch-Site: same-origin\r\n",
        "Sec-Fetch-Site: none\r\n",
        "Origin: " + own + "\r\nSec-Fetch-Site: same-origin\r\nSec-Fetch-Mode: cors\r\n",
    };
    for (const std::string& extra : accepted)
        EXPECT_EQ(200, Get(At("quirebook-web/index.html"), extra).Status) << extra;
}

TEST_F(BookServerTest, AllowsGetAndHeadOnly) {
    // Methods are case-sensitive in HTTP, so "get" and "Head" are refused like made-up ones.
    const char* const methods[] = {"POST",    "PUT",      "DELETE", "OPTIONS", "TRACE", "PATCH",
                                   "CONNECT", "PROPFIND", "get",    "Head",    "BREW"};
    for (const char* method : methods) {
        TReply r = Exchange(Port(), Request(method, At("quirebook-web/index.html")));
        EXPECT_EQ(405, r.Status) << method;
        // HTTP requires a 405 answer to name the methods that are allowed.
        EXPECT_EQ("GET, HEAD", r.Headers["allow"]) << method;
        EXPECT_EQ("405 Method Not Allowed\n", r.Body) << method;
    }
}

TEST_F(BookServerTest, RefusesAPostWithABodyAndStillAnswers) {
    // The body is never read as a request; the answer must survive the unread bytes.
    for (size_t size : {size_t(11), size_t(256 * 1024)}) {
        std::string body(size, 'b');
        // Closing a socket that still holds unread bytes can make TCP reset the connection, and a
        // reset can destroy an answer the client has not read yet. The large body leaves many such
        // bytes.
        TReply r = Exchange(Port(), Request("POST", At("quirebook-web/index.html"),
                                            "Content-Length: " + std::to_string(size) + "\r\n") +
                                        body);
        EXPECT_EQ(405, r.Status) << size;
    }
}

// {P} stands for a target under the prefix, {H} for the own Host line.
const char* const kMalformedHeads[] = {
    "\r\n",
    "\r\n\r\n",
    "GARBAGE\r\n\r\n",
    "GET\r\n\r\n",
    "GET {P}\r\n\r\n",
    "GET {P} HTTP/1.1\n{H}\n\n", // bare line feeds
    "GET {P} HTTP/1.1\r\n{H}\n\r\n",
    "GET {P} HTTP/1.1\r\n{H}\r\nX: a\rb\r\n\r\n", // a lone carriage return
    "GET  {P} HTTP/1.1\r\n{H}\r\n\r\n",           // two spaces
    "GET {P} HTTP/1.1 \r\n{H}\r\n\r\n",
    " GET {P} HTTP/1.1\r\n{H}\r\n\r\n",
    "GET {P} / HTTP/1.1\r\n{H}\r\n\r\n",
    "GET {P} HTTP/2.0\r\n{H}\r\n\r\n",
    "GET {P} HTTP/1.2\r\n{H}\r\n\r\n",
    "GET {P} http/1.1\r\n{H}\r\n\r\n",
    "GET {P} HTTP/1.1x\r\n{H}\r\n\r\n",
    "G(T {P} HTTP/1.1\r\n{H}\r\n\r\n", // not a token
    "GET {P}\tb HTTP/1.1\r\n{H}\r\n\r\n",
    "GET {P}\x7f HTTP/1.1\r\n{H}\r\n\r\n",
    "GET {P}\xc3\xa9 HTTP/1.1\r\n{H}\r\n\r\n",     // raw 8-bit bytes in the target
    "GET {P} HTTP/1.1\r\nHost : x\r\n{H}\r\n\r\n", // a blank before the colon
    "GET {P} HTTP/1.1\r\n{H}\r\n folded\r\n\r\n",
    "GET {P} HTTP/1.1\r\n{H}\r\nX: a\r\n\tfolded\r\n\r\n",
    "GET {P} HTTP/1.1\r\n\t{H}\r\n\r\n",
    "GET {P} HTTP/1.1\r\n{H}\r\nNoColon\r\n\r\n",
    "GET {P} HTTP/1.1\r\n{H}\r\n: empty-name\r\n\r\n",
    "GET {P} HTTP/1.1\r\n{H}\r\nX: a\x01z\r\n\r\n", // a control byte in a value
    "GET {P} HTTP/1.1\r\n{H}\r\nX: a\x7fz\r\n\r\n",
};

TEST_F(BookServerTest, AnswersMalformedRequestsWith400) {
    auto fill = [&](const std::string& pattern) {
        return Replace(Replace(pattern, "{P}", At("image.png")), "{H}", "Host: " + Host());
    };
    // A correct head made by the same helper gets 200, so each 400 below is due to the one defect
    // in its pattern.
    ASSERT_EQ(200, Exchange(Port(), fill("GET {P} HTTP/1.1\r\n{H}\r\n\r\n")).Status);
    std::vector<std::string> heads(std::begin(kMalformedHeads), std::end(kMalformedHeads));
    // A NUL would end a literal in the table of char pointers, so this head is put together here.
    // The loop fills it a second time, which changes nothing because no placeholder is left.
    heads.push_back(fill("GET {P} HTTP/1.1\r\n{H}\r\nX: a") + '\0' + "b\r\n\r\n");
    for (const std::string& pattern : heads) {
        std::string head = fill(pattern);
        TReply r = Exchange(Port(), head);
        EXPECT_EQ(400, r.Status) << head;
        EXPECT_EQ("400 Bad Request\n", r.Body) << head;
    }
}

TEST_F(BookServerTest, TakesHeadsUpToTheLimits) {
    std::string start = "GET " + At("image.png") + " HTTP/1.1\r\nHost: " + Host() + "\r\n";
    auto padded = [&](size_t total) {
        // Seven characters are not padding: three for "X: " and four for the two line ends. The
        // head is therefore exactly total bytes long, which the next check confirms for 8192.
        return start + "X: " + std::string(total - start.size() - 7, 'a') + "\r\n\r\n";
    };
    ASSERT_EQ(8192u, padded(8192).size());
    // The limit counts the whole head with its blank line: 8192 bytes are still taken, and one
    // more gives 431.
    EXPECT_EQ(200, Exchange(Port(), padded(8192)).Status);
    EXPECT_EQ(431, Exchange(Port(), padded(8193)).Status);
    std::string lines = start;
    for (int i = 1; i < 100; ++i) // the Host line is the first of 100
        lines += "A: b\r\n";
    EXPECT_EQ(200, Exchange(Port(), lines + "\r\n").Status);
    // This makes 101 header lines. Too many lines give 400, while too many bytes give 431.
    EXPECT_EQ(400, Exchange(Port(), lines + "A: b\r\n\r\n").Status);
}

TEST_F(BookServerTest, AnswersOverlongHeadsWith431) {
    // This head is complete, but its one long line alone goes beyond 8192 bytes.
    TReply withEnd = Get(At("image.png"), "X-Long: " + std::string(9000, 'a') + "\r\n");
    EXPECT_EQ(431, withEnd.Status);
    // No blank line ever comes: the server stops reading after its limit.
    TReply endless = Exchange(Port(), "GET " + At("image.png") +
                                          " HTTP/1.1\r\nX-Long: " + std::string(64 * 1024, 'a'));
    EXPECT_EQ(431, endless.Status);
}

TEST_F(BookServerTest, AHeadThatNeverEndsGetsNoAnswer) {
    // The peer's end closes the connection before the blank line.
    for (const std::string& head : {std::string(), "GET " + At("image.png") + " HTTP/1.1\r\n"}) {
        // The first head is empty, which is a peer that connects and leaves without a word.
        TReply r = Exchange(Port(), head);
        EXPECT_EQ(0, r.Status) << head;
    }
    EXPECT_EQ(200, Get(At("image.png")).Status) << "the server goes on";
}

#ifdef _WIN32
// The Unix path of a Windows one under Wine; empty on Windows itself.
std::string UnixPath(const std::string& path) {
    using UnixNameFn = char*(CDECL*)(LPCWSTR);
    // Looked up at run time because Windows' own kernel32 does not export it; the pointer is null
    // there, and the result stays empty.
    auto unixName = reinterpret_cast<UnixNameFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    std::wstring wide(path.begin(), path.end()); // the scratch paths are ASCII
    char* name = unixName ? unixName(wide.c_str()) : nullptr;
    if (!name)
        return std::string();
    std::string result = name;
    // Wine takes the name from the process heap, so it has to be given back there, after it has
    // been copied.
    HeapFree(GetProcessHeap(), 0, name);
    return result;
}

// Under Wine, a Unix shell makes what Windows cannot: Unix links and FIFOs.
// Wine gives no handle to wait for a Unix program by, so that the shell
// leaves a marker file when it is done. False on Windows itself, or when
// the command fails.
bool RunUnix(const std::string& command, const std::vector<std::string>& paths) {
    // Named after the last path, so paths must not be empty.
    std::string marker = paths.back() + ".made";
    std::string script = command;
    for (const std::string& path : paths) {
        std::string unix = UnixPath(path);
        // No Unix path means no Wine, so the function gives up before it starts a process.
        if (unix.empty())
            return false;
        // Single quotes keep blanks and other special characters away from the shell, so the paths
        // must hold no single quote themselves.
        script += " '" + unix + "'";
    }
    std::string shell = "/bin/sh -c \"" + script + " && : > '" + UnixPath(marker) + "'\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    if (!CreateProcessA(nullptr, &shell[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return false;
    // The process runs on without these handles; its end is seen by the marker and not by them.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // Waits up to 3000 times 10 ms, which is 30 seconds. The marker is made only after the command
    // succeeded, so a failing command uses up the whole wait and then finds nothing to delete.
    for (int i = 0; i < 3000 && !Os::FileExists(marker); ++i)
        Sleep(10);
    return Os::DeleteFile(marker);
}

// The call exists from Vista on; Windows may refuse it to an unprivileged
// user, and Wine reports success without making anything: there a Unix link
// stands in for it.
bool MakeLink(const std::string& target, const std::string& link, bool folder) {
    using CreateLinkFn = BOOLEAN(WINAPI*)(LPCSTR, LPCSTR, DWORD);
    auto create = reinterpret_cast<CreateLinkFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "CreateSymbolicLinkA")));
    // Success is believed only once the link can be seen on the disk. The flag 1 says that the
    // target is a folder, which Windows wants to know when the link is made.
    if (create && create(link.c_str(), target.c_str(), folder ? 1 : 0) != 0 &&
        Os::FileGetAttr(link) != -1)
        return true;
    return RunUnix("ln -s", {target, link});
}

bool MakeFifo(const std::string& path) {
    return RunUnix("mkfifo", {path});
}
#else
bool MakeLink(const std::string& target, const std::string& link, bool) {
    // The tests write paths with backslashes, which a Unix system would take as part of a name.
    // The kind of target goes unused, because Unix links do not record it.
    std::string t = Replace(target, "\\", "/"), l = Replace(link, "\\", "/");
    return symlink(t.c_str(), l.c_str()) == 0;
}

bool MakeFifo(const std::string& path) {
    return mkfifo(Replace(path, "\\", "/").c_str(), 0600) == 0;
}
#endif

TEST_F(BookServerTest, RefusesFifosWithoutWaitingForThem) {
    if (!MakeFifo(root + "\\pages\\pipe.mp3"))
        GTEST_SKIP() << "the system makes no FIFOs here";
    // Opening a FIFO for reading waits for a writer that never comes.
    TLoopbackClient client(Port(), 8000);
    client.Send(Request("GET", At("pages/pipe.mp3")));
    TReply r = ParseReply(client.ReadToEnd());
    EXPECT_EQ(404, r.Status);
    // HEAD sends no body but needs the size and so has to look at the file too; it must not wait
    // for a writer either.
    EXPECT_EQ(404, Exchange(Port(), Request("HEAD", At("pages/pipe.mp3"))).Status);
    EXPECT_EQ(200, Get(At("pages/page.xml")).Status) << "the server goes on";
}

TEST_F(BookServerTest, FollowsNoLinks) {
    struct LinkCase {
        std::string target, link;
        bool folder;
        std::string request;
        std::string probe; // the file as read through the link; empty for a dangling one
    };
    // Two of the links lead to places inside the root and are refused all the same: the rule is
    // about the link and not about where it leads. A link to a folder is refused as well when it
    // stands in the middle of the path.
    const LinkCase cases[] = {
        {dir.File("secret.txt"), root + "\\out.txt", false, "out.txt", root + "\\out.txt"},
        {root + "\\image.png", root + "\\in.png", false, "in.png", root + "\\in.png"},
        {dir.File("work-secret"), root + "\\outdir", true, "outdir/s.txt",
         root + "\\outdir\\s.txt"},
        {root + "\\pages", root + "\\indir", true, "indir/page.xml", root + "\\indir\\page.xml"},
        {dir.File("missing"), root + "\\dangling.txt", false, "dangling.txt", ""},
    };
    for (const LinkCase& c : cases) {
        if (!MakeLink(c.target, c.link, c.folder))
            GTEST_SKIP() << "the system makes no links here";
        // Whoever follows the link reads the file: a refusal is the server's doing.
        if (!c.probe.empty()) {
            ASSERT_FALSE(ReadFileBytes(c.probe).empty()) << c.probe;
        }
        TReply r = Get(At(c.request));
        EXPECT_EQ(404, r.Status) << c.request;
        EXPECT_EQ(std::string::npos, r.Body.find(kSecret)) << c.request;
    }
    EXPECT_EQ(200, Get(At("pages/page.xml")).Status);
}

// --- several connections -------------------------------------------------------

TEST_F(BookServerTest, ServesASecondConnectionWhileADownloadWaits) {
    std::string big = PseudoRandomBytes(8 * 1024 * 1024, 2);
    Put("pages\\big.bin", big);
    TLoopbackClient slow(Port());
    slow.Send(Request("GET", At("pages/big.bin")));
    // Taking a little shows that the answer has begun. The rest stays unread, and 8 MiB fill the
    // buffers between both ends until the server cannot send on.
    std::string start = slow.ReadUpTo(1000);
    ASSERT_EQ(0u, start.find("HTTP/1.1 200 OK\r\n"));
    // The first download stalls, its reader taking nothing: a server of one
    // connection at a time would never answer this.
    TReply quick = Get(At("quirebook-web/index.html"));
    EXPECT_EQ(200, quick.Status);
    // The first piece holds the head, so both are joined again before they are parsed.
    TReply whole = ParseReply(start + slow.ReadToEnd());
    EXPECT_TRUE(whole.Body == big) << whole.Body.size();
}

TEST_F(BookServerTest, ServesManyClientsInParallel) {
    std::vector<std::pair<std::string, std::string>> files;
    for (int i = 0; i < 6; ++i) {
        std::string name = Format("pages\\file%d.bin", {i});
        // Each file has its own length, from 100000 to 600000 bytes, and its own content, so
        // answers mixed up between connections would show.
        files.emplace_back(Format("pages/file%d.bin", {i}),
                           PseudoRandomBytes(size_t(100000 * (i + 1)), uint32_t(i)));
        Put(name, files.back().second);
    }
    // The threads just count, and the checks follow once all of them have been joined.
    std::atomic<int> good{0}, bad{0};
    std::vector<std::thread> clients;
    for (int t = 0; t < 8; ++t) {
        // t is captured by value because the loop goes on changing it while the threads run.
        clients.emplace_back([&, t] {
            for (int k = 0; k < 4; ++k) {
                // Each client starts at another place in the list, so that different files are
                // sent at the same time: client 7 asks for files 1, 2, 3 and 4.
                const auto& file = files[size_t(t + k) % files.size()];
                TReply r = Get(At(file.first));
                (r.Status == 200 && r.Body == file.second ? good : bad)++;
            }
        });
    }
    for (std::thread& client : clients)
        client.join();
    EXPECT_EQ(32, good.load());
    EXPECT_EQ(0, bad.load());
}

TEST_F(BookServerTest, FreesASlotWhenAPeerHangsUp) {
    auto idle = std::make_unique<TIdlePeers>(Port(), TBookServer::MaxConnections);
    // Every slot may be taken by an idle peer when this one comes.
    TLoopbackClient waiting(Port());
    waiting.Send(Request("GET", At("image.png")));
    // Closes all idle connections together. The answer is read afterwards, so it does not matter
    // whether the waiting client had already been let in.
    idle.reset();
    TReply r = ParseReply(waiting.ReadToEnd());
    EXPECT_EQ(200, r.Status);
}

TEST_F(BookServerTest, SurvivesPeersThatLeaveEarly) {
    // Three ways to leave follow: right after connecting, in the middle of a header, and after a
    // whole request whose answer is not read. The client's destructor closes the connection each
    // time.
    for (int i = 0; i < 5; ++i)
        TLoopbackClient gone(Port());
    {
        TLoopbackClient half(Port());
        half.Send("GET " + At("image.png") + " HTTP/1.1\r\nHo");
    }
    {
        TLoopbackClient reader(Port());
        reader.Send(Request("GET", At("image.png")));
    } // gone before the answer
    EXPECT_EQ(200, Get(At("image.png")).Status);
}

// --- crowds of connections ----------------------------------------------------

TEST(BookServerCrowd, ServesAGoodRequestPastManyIdleConnections) {
    ScratchDir dir;
    WriteFileBytes(dir.File("page.html"), "the page");
    TBookServer server(dir.Path()); // the timeouts a reader's server has
    server.Start();
    // All of these are connected before the client comes, so a server that took its peers strictly
    // in turn would reach it last.
    TIdlePeers idle(server.Port(), 200);
    std::string host = Format("127.0.0.1:%d", {int(server.Port())});
    std::string target = server.Url("page.html").substr(7 + host.size());
    // A generous guard: a server that waits for the idle ones first takes
    // its whole head timeout or for ever.
    TLoopbackClient client(server.Port(), 8000);
    client.Send("GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\n\r\n");
    TReply r = ParseReply(client.ReadToEnd());
    EXPECT_EQ(200, r.Status);
    EXPECT_EQ("the page", r.Body);
}

TEST_F(BookServerTest, EndsTheOldestIdleConnectionForANewcomer) {
    std::string big = PseudoRandomBytes(8 * 1024 * 1024, 4);
    Put("pages\\big.bin", big);
    // The oldest connection is a download that stalls: it is busy, not idle.
    TLoopbackClient download(Port());
    download.Send(Request("GET", At("pages/big.bin")));
    std::string start = download.ReadUpTo(1000);
    // Together with the download, these take up every slot, so the next request can be answered
    // only if one connection gives way.
    TIdlePeers idle(Port(), TBookServer::MaxConnections - 1);
    EXPECT_EQ(200, Get(At("image.png")).Status);
    EXPECT_TRUE(idle.Ended(0, kGuardMs)) << "the oldest idle connection made room";
    // The short wait limits how long the test watches for an end that must not come.
    EXPECT_FALSE(idle.Ended(1, 100)) << "one ended connection was enough";
    TReply whole = ParseReply(start + download.ReadToEnd());
    EXPECT_TRUE(whole.Body == big) << "the download goes on: " << whole.Body.size();
}

TEST(BookServerCrowd, EndsAConnectionThatSendsNoHeadInTime) {
    ScratchDir dir;
    TBookServer server(dir.Path());
    // Replaces the normal limit with a short one, so that the test does not have to wait for that.
    server.SetIdleTimeout(300);
    server.Start();
    TLoopbackClient silent(server.Port()), halfway(server.Port());
    // The file does not exist, which makes no difference: the head breaks off inside a header
    // name, so the request is never judged.
    halfway.Send("GET /" + server.Prefix() + "/a.txt HTTP/1.1\r\nHo");
    // An empty text means that the server closed the connection without sending anything, not even
    // an error.
    EXPECT_EQ("", silent.ReadToEnd());
    EXPECT_EQ("", halfway.ReadToEnd());
}

// --- stopping -------------------------------------------------------------------

TEST_F(BookServerTest, StopEndsADownloadInProgress) {
    // More than the system buffers between the two ends, so that the server
    // is still sending when it is stopped.
    std::string big = PseudoRandomBytes(40 * 1024 * 1024, 3);
    Put("pages\\huge.bin", big);
    TLoopbackClient client(Port());
    client.Send(Request("GET", At("pages/huge.bin")));
    // Shows that the body is on its way before the server is stopped.
    std::string start = client.ReadUpTo(65536);
    ASSERT_EQ(0u, start.find("HTTP/1.1 200 OK\r\n"));
    server->Stop();
    EXPECT_FALSE(server->Running());
    std::string rest = client.ReadToEnd();
    // The left side counts the head as well, so a complete download would be longer than the file.
    // Anything shorter was cut off by Stop.
    EXPECT_LT(start.size() + rest.size(), big.size()) << "the download ran to its end";
    // Nothing holds the files any more: the folder can go.
    EXPECT_TRUE(Os::DeleteFile(root + "\\pages\\huge.bin"));
}

TEST_F(BookServerTest, StopEndsIdleAndHalfSentRequests) {
    std::vector<std::unique_ptr<TLoopbackClient>> peers;
    for (int i = 0; i < 4; ++i) {
        peers.push_back(std::make_unique<TLoopbackClient>(Port()));
        // Peers 1 and 3 stop in the middle of the Host line; peers 0 and 2 send nothing at all.
        if (i % 2)
            peers.back()->Send("GET " + At("image.png") + " HTTP/1.1\r\nHost: ");
    }
    // Accepted or not yet, every one of them must be let go.
    server->Stop();
    for (auto& peer : peers)
        EXPECT_EQ("", peer->ReadToEnd());
}

TEST_F(BookServerTest, StopIsIdempotentAndClosesThePort) {
    // Kept from before the stop, to be tried again afterwards.
    uint16_t port = Port();
    server->Stop();
    server->Stop();
    EXPECT_FALSE(server->Running());
    // The braces matter: with parentheses the statement would declare a variable called port and
    // test something else. Nobody listens any more, so connecting has to throw.
    EXPECT_THROW(TLoopbackClient{port}, boost::system::system_error);
}

TEST_F(BookServerTest, StartsAgainWithAFreshPrefix) {
    // A copy from before the restart, since the server has a new prefix after it.
    std::string old = server->Prefix();
    server->Stop();
    server->Start();
    EXPECT_TRUE(server->Running());
    EXPECT_NE(old, server->Prefix());
    EXPECT_EQ(404, Get("/" + old + "/image.png").Status);
    EXPECT_EQ(200, Get(At("image.png")).Status);
}

TEST_F(BookServerTest, RefusesASecondStart) {
    EXPECT_THROW_MSG(server->Start(), "Exception", "The book server is already running");
    // The target is made from the current prefix and port, so the 200 shows that the refused call
    // changed neither.
    EXPECT_EQ(200, Get(At("image.png")).Status) << "the running server is untouched";
}

// --- the root ---------------------------------------------------------------------

TEST(BookServerRoot, TakesEitherSeparatorAndTrailingOnes) {
    ScratchDir dir;
    ASSERT_TRUE(Os::CreateDir(dir.File("book")));
    WriteFileBytes(dir.File("book\\a.txt"), "in the book");
    // Four spellings of one folder. Separators at the end have to be dropped, or the paths built
    // from the root would hold doubled ones.
    const std::string roots[] = {dir.File("book"), dir.File("book") + "\\",
                                 Replace(dir.File("book"), "\\", "/"),
                                 Replace(dir.File("book"), "\\", "/") + "//"};
    for (const std::string& rootPath : roots) {
        TBookServer server(rootPath);
        server.Start();
        std::string host = Format("127.0.0.1:%d", {int(server.Port())});
        std::string target = server.Url("a.txt").substr(7 + host.size());
        TReply r =
            Exchange(server.Port(), "GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\n\r\n");
        EXPECT_EQ(200, r.Status) << rootPath;
        EXPECT_EQ("in the book", r.Body) << rootPath;
    }
}

TEST(BookServerRoot, StopsAndDestroysWithoutAStart) {
    // No such folder is needed here: neither creating the server nor stopping it depends on the
    // root. Stop has to accept a server that never ran, and so does the destructor that follows.
    TBookServer server("nowhere");
    server.Stop();
    EXPECT_FALSE(server.Running());
}

} // namespace
