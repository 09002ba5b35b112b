#include "Options.h"

#include "PublishError.h"

#include <cstdio>
#include <vector>

namespace {

[[noreturn]] void Usage(const std::string& problem) {
    throw EPublishError(problem + " (qbpublish --help shows the usage)");
}

} // namespace

Options ParseOptions(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    Options o;
    if (args.empty())
        Usage("nothing to do");
    const std::string& first = args[0];
    if (first == "--version" || first == "--help" || first == "-h") {
        if (args.size() != 1)
            Usage(first + " takes no arguments");
        o.command = first == "--version" ? Options::cmdVersion : Options::cmdHelp;
    } else if (first == "--list" || first == "-l") {
        if (args.size() != 2)
            Usage(first + " takes one BOOK.exe");
        o.command = Options::cmdList;
        o.book = args[1];
    } else if (first.size() > 1 && first[0] == '-') {
        Usage("unknown option " + first);
    } else {
        if (args.size() != 3)
            Usage("publishing takes PLAYER BOOKDIR OUTPUT");
        o.command = Options::cmdPublish;
        o.player = args[0];
        o.bookDir = args[1];
        o.output = args[2];
    }
    return o;
}

void PrintHelp() {
    std::printf(
        "usage: qbpublish PLAYER BOOKDIR OUTPUT\n"
        "       qbpublish --list BOOK.exe\n"
        "       qbpublish --version | --help\n"
        "\n"
        "Publishes the book in BOOKDIR: OUTPUT becomes PLAYER's executable image\n"
        "(without any book PLAYER already carries), the files of BOOKDIR as a\n"
        "deflated ZIP payload, and the payload's offset as ten decimal digits.\n"
        "BOOKDIR must hold main.swf at its root; the player unpacks only files\n"
        "whose path contains a full stop. OUTPUT is written under a temporary\n"
        "name beside it and renamed when complete.\n"
        "\n"
        "  -l, --list BOOK.exe   show the payload offset and the members of a book\n"
        "      --version         show the version\n"
        "  -h, --help            show this help\n"
        "\n"
        "Exit codes: 0 done, 2 refused or failed (the reason is on standard error).\n");
}
