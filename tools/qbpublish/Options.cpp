#include "Options.h"

#include "PublishError.h"

#include <cstdio>
#include <vector>

namespace {

[[noreturn]] void Usage(const std::string& problem) {
    throw EPublishError(problem + " (qbpublish --help shows the usage)");
}

// The value of "--name=VALUE" or of "--name VALUE"; False when arg is not that option.
bool TakeValue(std::vector<std::string>& args, const std::string& name, std::string& value) {
    const std::string& arg = args[0];
    if (arg.rfind(name + "=", 0) == 0) {
        value = arg.substr(name.size() + 1);
    } else if (arg == name) {
        if (args.size() < 2)
            Usage(name + " takes a value");
        value = args[1];
        args.erase(args.begin());
    } else {
        return false;
    }
    args.erase(args.begin());
    return true;
}

// The options of publishing, which come before PLAYER.
void TakePublishOptions(std::vector<std::string>& args, Options& o) {
    bool titled = false;
    while (!args.empty()) {
        if (args[0] == "--web-player") {
            o.webPlayer = true;
            args.erase(args.begin());
        } else if (args[0].rfind("--web-player=", 0) == 0) {
            o.webPlayer = true;
            o.webPlayerDir = args[0].substr(sizeof "--web-player=" - 1);
            if (o.webPlayerDir.empty())
                Usage("--web-player= names no folder");
            args.erase(args.begin());
        } else if (TakeValue(args, "--title", o.title)) {
            titled = true;
        } else {
            break;
        }
    }
    if (titled && !o.webPlayer)
        Usage("--title is the web player's page title and needs --web-player");
}

} // namespace

Options ParseOptions(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    Options o;
    TakePublishOptions(args, o);
    bool publishing = o.webPlayer;
    if (args.empty())
        Usage(publishing ? "publishing takes PLAYER BOOKDIR OUTPUT" : "nothing to do");
    if (publishing && args[0].size() > 1 && args[0][0] == '-')
        Usage("publishing options cannot go with " + args[0]);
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
        "usage: qbpublish [--web-player[=DIR] [--title TEXT]] PLAYER BOOKDIR OUTPUT\n"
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
        "      --web-player[=DIR] add quirebook-web/: the web emulator of DIR (default:\n"
        "                        the build tree's web-player folder) and a page that\n"
        "                        plays main.swf in a web browser, which the player\n"
        "                        opens where no Flash control is installed\n"
        "      --title TEXT      the page's title (default: BOOKDIR's name)\n"
        "  -l, --list BOOK.exe   show the payload offset and the members of a book\n"
        "      --version         show the version\n"
        "  -h, --help            show this help\n"
        "\n"
        "Exit codes: 0 done, 2 refused or failed (the reason is on standard error).\n");
}
