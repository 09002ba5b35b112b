// qbpublish: makes a published book out of the player and a book folder, and
// lists the book a published file carries. Started from the Explorer (an item
// dropped onto it, or nothing), it speaks in message boxes. Every line for a
// terminal goes through ShownText: names, paths and messages may come from an
// old book.
#include "Drop.h"
#include "InstalledFiles.h"
#include "Listing.h"
#include "Options.h"
#include "PagesBook.h"
#include "PublishError.h"
#include "Publisher.h"
#include "Republish.h"
#include "Site.h"
#include "WebPlayer.h"

#include "base/Exception.h"
#include "base/Os.h"
#include "base/ShownText.h"
#include "base/Version.h"
#include "unzip/ShownName.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Started from the Explorer, what the run says goes here, for its message box.
std::vector<std::string>* BoxLines = nullptr;

// A line of the run's result on standard output.
void Say(const std::string& line) {
    if (BoxLines)
        BoxLines->push_back(line);
    else
        std::printf("%s\n", ShownText(line).c_str());
}

void Warn(const std::string& message) {
    if (BoxLines)
        BoxLines->push_back("warning: " + message);
    else
        std::fprintf(stderr, "qbpublish: warning: %s\n", ShownText(message).c_str());
}

// A progress line on a terminal, rewritten in place and wiped before every other line.
void Progress(size_t index, size_t count, const std::string& old) {
    if (Os::StandardErrorIsTerminal())
        std::fprintf(stderr, "\r\033[K[%zu/%zu] %s", index + 1, count, ShownText(old).c_str());
}

void EndProgress() {
    if (Os::StandardErrorIsTerminal())
        std::fputs("\r\033[K", stderr);
}

// Wipes the progress line however the work ends.
struct ProgressLine {
    ~ProgressLine() { EndProgress(); }
};

std::string TitleOf(const Options& o) {
    if (!o.title.empty())
        return o.title;
    return DefaultBookTitle(o.pagesDir.empty() ? o.bookDir : o.pagesDir);
}

// qbpublish --pages: the book made from the page images, whose files live
// as long as the object.
std::unique_ptr<TPagesBook> PagesBookOf(const Options& o) {
    PagesRequest r;
    r.pagesDir = o.pagesDir;
    r.title = TitleOf(o);
    r.movie = FindBuiltInMovie();
    r.warn = [](const std::string& m) {
        EndProgress();
        Warn(m);
    };
    r.progress = Progress;
    ProgressLine line;
    return std::make_unique<TPagesBook>(r);
}

int RunPublish(const Options& o) {
    PublishRequest request;
    request.player = o.player;
    request.bookDir = o.bookDir;
    request.output = o.output;
    request.warn = Warn;
    std::unique_ptr<TPagesBook> pages;
    if (!o.pagesDir.empty()) {
        pages = PagesBookOf(o);
        request.files = pages->Files();
    }
    std::unique_ptr<TWebPlayer> web; // its page files live until the book is written
    if (o.webPlayer) {
        web = std::make_unique<TWebPlayer>(EmulatorFolderFor(o.webPlayerDir), TitleOf(o));
        request.webPlayer = web->Files();
    }
    PublishResult r = Publish(request);
    Say(o.output + ": " + std::to_string(r.memberCount) + " files, payload at offset " +
        std::to_string(r.payloadOffset) + ", " + std::to_string(r.bookSize) + " bytes in all");
    return 0;
}

std::string Summary(const RepublishResult& r) {
    return std::string(r.kind == TOldBook::kBook ? "book" : "projector") + ", " +
           std::to_string(r.book.memberCount) + " files, " + std::to_string(r.book.bookSize) +
           " bytes";
}

RepublishRequest FromRequest(const Options& o) {
    RepublishRequest r;
    r.player = o.player;
    r.output = o.output;
    r.webPlayer = o.webPlayer;
    if (o.webPlayer)
        r.webPlayerDir = EmulatorFolderFor(o.webPlayerDir);
    r.title = o.title;
    r.warn = Warn;
    return r;
}

int RunFrom(const Options& o) {
    RepublishRequest r = FromRequest(o);
    if (o.outDir.empty()) {
        r.old = o.from[0];
        RepublishResult result = Republish(r);
        Say(o.output + ": converted from " + r.old + " (" + Summary(result) + ")");
        return 0;
    }
    r.warn = [](const std::string& m) {
        EndProgress();
        Warn(m);
    };
    size_t converted =
        RepublishAll(o.from, o.outDir, r, Progress, [](size_t, size_t, const BatchOutcome& b) {
            EndProgress();
            if (b.error.empty())
                std::printf("%s: converted to %s (%s)\n", ShownText(b.old).c_str(),
                            ShownText(b.output).c_str(), Summary(b.result).c_str());
            else
                std::printf("%s: refused: %s\n", ShownText(b.old).c_str(),
                            ShownText(b.error).c_str());
            std::fflush(stdout);
        });
    std::printf("%zu of %zu converted\n", converted, o.from.size());
    return converted == o.from.size() ? 0 : 1;
}

// qbpublish --site DIR with BOOKDIR, --pages PAGES or --from OLD.exe.
int RunSite(const Options& o) {
    SiteRequest r;
    r.dir = o.siteDir;
    r.emulatorDir = EmulatorFolderFor(o.webPlayerDir);
    std::unique_ptr<TPagesBook> pages;
    std::unique_ptr<TOldBook> old;
    if (!o.pagesDir.empty()) {
        pages = PagesBookOf(o);
        r.files = pages->Files();
        r.title = TitleOf(o);
    } else if (!o.from.empty()) {
        old = std::make_unique<TOldBook>(o.from[0], "", Warn);
        if (size_t dropped = old->DropWebPlayer())
            Warn("the old " + std::string(kWebPlayerFolder) + " (" + std::to_string(dropped) +
                 " files) is replaced by the current web player");
        r.files = old->Files();
        r.payload = old->PayloadPath();
        r.title = o.title.empty() ? OldBookTitle(o.from[0]) : o.title;
    } else {
        r.files = CollectBook(o.bookDir, Warn);
        r.title = TitleOf(o);
    }
    SiteResult result = WriteSite(r);
    std::printf("%s: a web site of %zu files, %lld bytes; index.html opens the book\n",
                o.siteDir.c_str(), result.fileCount, static_cast<long long>(result.bytes));
    return 0;
}

int Run(const Options& o) {
    switch (o.command) {
    case Options::cmdVersion:
        std::printf("qbpublish %s\n", QB_VERSION);
        return 0;
    case Options::cmdHelp:
        PrintHelp();
        return 0;
    case Options::cmdList:
        std::fputs(FormatListing(ReadBookListing(o.book)).c_str(), stdout);
        return 0;
    case Options::cmdPublish:
        return RunPublish(o);
    case Options::cmdFrom:
        return RunFrom(o);
    case Options::cmdSite:
        return RunSite(o);
    }
    return 2;
}

// The Explorer starts qbpublish.exe with the dropped item as its one
// argument (none when it is opened itself) and gives it a console of its
// own. Typed in a console, the console is shared with the shell.
bool StartedFromExplorer(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] == '-')
            return false;
    return Os::ConsoleIsItsOwn();
}

// Each dropped item published as its command line would, then one box
// telling what was written or why not.
int RunDropped(int argc, char** argv) {
    Os::ReleaseConsole(); // its window would stand empty behind the box
    const char caption[] = "qbpublish";
    if (argc < 2) {
        Os::MessageBox(nullptr, DropUsage(), caption, Os::mbOk | Os::mbIconInformation);
        return 0;
    }
    std::string text;
    auto add = [&text](const std::string& part) { text += (text.empty() ? "" : "\n\n") + part; };
    bool refused = false;
    for (int i = 1; i < argc; ++i) {
        std::vector<std::string> lines;
        BoxLines = &lines;
        try {
            Options o = DropOptions(argv[i], PlayerBeside(Os::ModuleFileName()));
            Run(o);
            add(DropWritten(o, lines));
        } catch (const Exception& e) {
            refused = true;
            add(DropRefused(argv[i], e.Message()));
        } catch (const std::exception& e) {
            refused = true;
            add(DropRefused(argv[i], e.what()));
        }
        BoxLines = nullptr;
    }
    Os::MessageBox(nullptr, text, caption,
                   Os::mbOk | (refused ? Os::mbIconError : Os::mbIconInformation));
    return refused ? 2 : 0;
}

} // namespace

int main(int argc, char** argv) {
    if (StartedFromExplorer(argc, argv))
        return RunDropped(argc, argv);
    try {
        return Run(ParseOptions(argc, argv));
    } catch (const Exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "qbpublish: %s\n", ShownText(e.Message()).c_str());
        return 2;
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "qbpublish: %s\n", ShownText(e.what()).c_str());
        return 2;
    }
}
