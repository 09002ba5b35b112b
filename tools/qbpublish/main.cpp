// qbpublish: makes a published book out of the player and a book folder, and
// lists the book a published file carries.
#include "Listing.h"
#include "Options.h"
#include "Publisher.h"
#include "WebPlayer.h"

#include "base/Exception.h"
#include "base/Version.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {

void Warn(const std::string& message) {
    std::fprintf(stderr, "qbpublish: warning: %s\n", message.c_str());
}

int RunPublish(const Options& o) {
    PublishRequest request;
    request.player = o.player;
    request.bookDir = o.bookDir;
    request.output = o.output;
    request.warn = Warn;
    std::unique_ptr<TWebPlayer> web; // its page files live until the book is written
    if (o.webPlayer) {
        web = std::make_unique<TWebPlayer>(
            o.webPlayerDir.empty() ? DefaultEmulatorFolder() : o.webPlayerDir,
            o.title.empty() ? DefaultBookTitle(o.bookDir) : o.title);
        request.webPlayer = web->Files();
    }
    PublishResult r = Publish(request);
    std::string line = o.output + ": " + std::to_string(r.memberCount) + " files, payload at offset " +
                       std::to_string(r.payloadOffset) + ", " + std::to_string(r.bookSize) +
                       " bytes in all\n";
    std::fputs(line.c_str(), stdout);
    return 0;
}

int Run(const Options& o) {
    switch (o.command) {
    case Options::cmdVersion: std::printf("qbpublish %s\n", QB_VERSION); return 0;
    case Options::cmdHelp: PrintHelp(); return 0;
    case Options::cmdList:
        std::fputs(FormatListing(ReadBookListing(o.book)).c_str(), stdout);
        return 0;
    case Options::cmdPublish: return RunPublish(o);
    }
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    try {
        return Run(ParseOptions(argc, argv));
    } catch (const Exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "qbpublish: %s\n", e.Message().c_str());
        return 2;
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "qbpublish: %s\n", e.what());
        return 2;
    }
}
