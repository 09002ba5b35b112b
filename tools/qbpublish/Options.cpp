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

bool IsOption(const std::string& arg) {
    return arg.size() > 1 && arg[0] == '-';
}

// qbpublish --from OLD.exe [options] PLAYER OUTPUT, or --from A.exe B.exe ...
// --out-dir DIR PLAYER (args without "--from"): the options may stand anywhere.
Options ParseFrom(std::vector<std::string> args) {
    Options o;
    o.command = Options::cmdFrom;
    std::vector<std::string> names;
    bool titled = false;
    while (!args.empty()) {
        if (args[0] == "--web-player" || args[0].rfind("--web-player=", 0) == 0) {
            std::vector<std::string> one{args[0]};
            TakePublishOptions(one, o);
            args.erase(args.begin());
        } else if (TakeValue(args, "--title", o.title)) {
            titled = true;
        } else if (TakeValue(args, "--out-dir", o.outDir)) {
            if (o.outDir.empty())
                Usage("--out-dir names no folder");
        } else if (IsOption(args[0])) {
            Usage("unknown option " + args[0] + " with --from");
        } else {
            names.push_back(args[0]);
            args.erase(args.begin());
        }
    }
    if (titled && !o.webPlayer)
        Usage("--title is the web player's page title and needs --web-player");
    if (!o.outDir.empty()) {
        if (names.size() < 2)
            Usage("--from OLD.exe ... --out-dir DIR takes the executables and then PLAYER");
        o.player = names.back();
        o.from.assign(names.begin(), names.end() - 1);
    } else {
        if (names.size() != 3)
            Usage(names.size() > 3 ? "several executables need --out-dir DIR"
                                   : "--from takes OLD.exe PLAYER OUTPUT");
        o.from = {names[0]};
        o.player = names[1];
        o.output = names[2];
    }
    return o;
}

} // namespace

Options ParseOptions(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    for (size_t i = 0; i < args.size(); ++i)
        if (args[i] == "--from") {
            args.erase(args.begin() + long(i));
            return ParseFrom(args);
        }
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
        "       qbpublish --from OLD.exe [--web-player[=DIR] [--title TEXT]] PLAYER OUTPUT\n"
        "       qbpublish --from OLD.exe... --out-dir DIR [--web-player[=DIR]] PLAYER\n"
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
        "                        web-player beside qbpublish, else the build tree's)\n"
        "                        and a page that plays main.swf in a web browser,\n"
        "                        which the player opens where no Flash control is\n"
        "                        installed\n"
        "      --title TEXT      the page's title (default: BOOKDIR's name, or OLD's\n"
        "                        without its extension)\n"
        "      --from OLD.exe... the book comes from existing executables: a book\n"
        "                        executable (its members are copied as they are) or\n"
        "                        a Flash projector (its movie becomes main.swf)\n"
        "      --out-dir DIR     with several OLD.exe: DIR/OLD.exe for each of them\n"
        "  -l, --list BOOK.exe   show the payload offset and the members of a book\n"
        "      --version         show the version\n"
        "  -h, --help            show this help\n"
        "\n"
        "Leaves out of BOOKDIR: OUTPUT and its temporary names, other book\n"
        "executables and system files (.DS_Store, Thumbs.db, .git, ...).\n"
        "\n"
        "Exit codes: 0 done, 1 some of several --from inputs refused, 2 refused or\n"
        "failed (the reason is on standard error).\n");
}
