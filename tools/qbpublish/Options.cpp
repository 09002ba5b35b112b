/*
 * Turns the command line into one Options record, or throws EPublishError at the first thing that
 * does not fit. ParseOptions looks for --from first, because that form lets options stand
 * anywhere, while in the other forms they come before the positional arguments. The parsers share
 * one method: they take recognised arguments off the front of the vector, and what remains is
 * checked by its count. Folders and files are not looked at here, only the words.
 */
#include "Options.h"

#include "PublishError.h"

#include <cstdio>
#include <vector>

namespace {

// Does not return, so the callers need no else branch after a failed check.
[[noreturn]] void Usage(const std::string& problem) {
    throw EPublishError(problem + " (qbpublish --help shows the usage)");
}

// The value of "--name=VALUE" or of "--name VALUE"; False when arg is not that option.
bool TakeValue(std::vector<std::string>& args, const std::string& name, std::string& value) {
    // The vector must not be empty; the callers test that in their loops.
    const std::string& arg = args[0];
    // The "=" belongs to the match, so "--titles=x" is not taken for --title. "--title=" is taken
    // and gives an empty value; the callers that need a folder refuse that themselves.
    if (arg.rfind(name + "=", 0) == 0) {
        value = arg.substr(name.size() + 1);
    } else if (arg == name) {
        if (args.size() < 2)
            Usage(name + " takes a value");
        // The next argument is the value whatever it looks like, even if it starts with a dash.
        value = args[1];
        // Removes the option's name; the erase below, shared with the "=" form, then removes the
        // value. Of "--title", "Atlas", "p.exe" only "p.exe" is left.
        args.erase(args.begin());
    } else {
        return false;
    }
    args.erase(args.begin());
    return true;
}

// The options of publishing, which come before PLAYER (or BOOKDIR).
void TakePublishOptions(std::vector<std::string>& args, Options& o, bool& titled) {
    // Ends at the first argument it does not know and leaves it in place with all that follow, for
    // the caller to judge. An option given twice keeps its last value.
    while (!args.empty()) {
        // The folder can only be given with "=": in "--web-player DIR" the second word stays
        // behind as a positional argument, since the option is complete without it.
        if (args[0] == "--web-player") {
            o.webPlayer = true;
            args.erase(args.begin());
        } else if (args[0].rfind("--web-player=", 0) == 0) {
            o.webPlayer = true;
            // sizeof counts the literal's closing zero byte, hence the 1 taken off: 14 - 1 = 13
            // characters to skip.
            o.webPlayerDir = args[0].substr(sizeof "--web-player=" - 1);
            if (o.webPlayerDir.empty())
                Usage("--web-player= names no folder");
            args.erase(args.begin());
        } else if (TakeValue(args, "--title", o.title)) {
            titled = true;
        } else if (TakeValue(args, "--pages", o.pagesDir)) {
            if (o.pagesDir.empty())
                Usage("--pages names no folder");
        } else if (TakeValue(args, "--site", o.siteDir)) {
            if (o.siteDir.empty())
                Usage("--site names no folder");
        } else {
            break;
        }
    }
}

// Goes by the flag and not by the text, so that an empty title given without a page to put it on
// is refused as well.
void CheckTitle(bool titled, const Options& o) {
    if (titled && !o.webPlayer && o.pagesDir.empty() && o.siteDir.empty())
        Usage("--title is the title of the book's web page or of a --pages book and needs "
              "--web-player, --pages or --site");
}

bool IsOption(const std::string& arg) {
    // A single "-" is not an option and counts as a name.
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
            // Handed over alone, so that TakePublishOptions takes this one argument and does not
            // run on into the next ones. It empties the copy, and the original is erased here.
            std::vector<std::string> one{args[0]};
            TakePublishOptions(one, o, titled);
            args.erase(args.begin());
        } else if (TakeValue(args, "--title", o.title)) {
            titled = true;
        } else if (TakeValue(args, "--site", o.siteDir)) {
            if (o.siteDir.empty())
                Usage("--site names no folder");
        } else if (TakeValue(args, "--out-dir", o.outDir)) {
            if (o.outDir.empty())
                Usage("--out-dir names no folder");
        } else if (IsOption(args[0])) {
            // Reached after the known options have had their turn, so a second --from ends here
            // too.
            Usage("unknown option " + args[0] + " with --from");
        } else {
            names.push_back(args[0]);
            args.erase(args.begin());
        }
    }
    CheckTitle(titled, o);
    // Settled before the forms that need a player. The command becomes cmdSite, and a filled from
    // list is what tells this source from a book folder or page images.
    if (!o.siteDir.empty()) {
        if (!o.outDir.empty() || names.size() != 1)
            Usage("--site DIR --from takes one OLD.exe and no PLAYER");
        o.command = Options::cmdSite;
        o.from = names;
        return o;
    }
    if (!o.outDir.empty()) {
        // Two names are the least: one executable and the player. With "a.exe b.exe p.exe" the
        // last becomes the player and the first two go to from.
        if (names.size() < 2)
            Usage("--from OLD.exe ... --out-dir DIR takes the executables and then PLAYER");
        o.player = names.back();
        o.from.assign(names.begin(), names.end() - 1);
    } else {
        // Without --out-dir the places are fixed as old file, player, output. A fourth name most
        // likely means several old files, so the message points to --out-dir.
        if (names.size() != 3)
            Usage(names.size() > 3 ? "several executables need --out-dir DIR"
                                   : "--from takes OLD.exe PLAYER OUTPUT");
        o.from = {names[0]};
        o.player = names[1];
        o.output = names[2];
    }
    return o;
}

// --site DIR BOOKDIR or --site DIR --pages PAGES: no player, no output file.
Options ParseSite(const std::vector<std::string>& args, Options o) {
    // o is a copy that already holds the publishing options; args holds just what came after them.
    o.command = Options::cmdSite;
    if (!o.pagesDir.empty()) {
        if (!args.empty())
            Usage("--site DIR --pages PAGES takes nothing more");
    } else {
        if (args.size() != 1)
            Usage("--site DIR takes BOOKDIR (or --pages PAGES, or --from OLD.exe)");
        o.bookDir = args[0];
    }
    return o;
}

} // namespace

Options ParseOptions(int argc, char** argv) {
    // Skips the program's own name, so argc must be at least 1.
    std::vector<std::string> args(argv + 1, argv + argc);
    for (size_t i = 0; i < args.size(); ++i)
        if (args[i] == "--from") {
            // With the word gone, the old executable is simply the first name ParseFrom meets:
            // "--from old.exe p.exe out.exe" leaves three names. The loop does not go on after the
            // erase, as the branch ends in a return or a throw.
            args.erase(args.begin() + long(i));
            // Looked for here to give the true reason; ParseFrom does not know --pages and would
            // call it an unknown option.
            for (const std::string& a : args)
                if (a == "--pages" || a.rfind("--pages=", 0) == 0)
                    Usage("--pages cannot go with --from");
            return ParseFrom(args);
        }
    Options o;
    bool titled = false;
    TakePublishOptions(args, o, titled);
    CheckTitle(titled, o);
    bool publishing = o.webPlayer || !o.pagesDir.empty() || !o.siteDir.empty();
    // Catches such mixtures as "--web-player --list", where the first argument left over is again
    // an option.
    if (publishing && !args.empty() && IsOption(args[0]))
        Usage("publishing options cannot go with " + args[0]);
    // Must come before the --pages branch: with both given, the pages become a site and no PLAYER
    // or OUTPUT is expected.
    if (!o.siteDir.empty())
        return ParseSite(args, o);
    if (!o.pagesDir.empty()) {
        if (args.size() != 2)
            Usage("--pages PAGES takes PLAYER OUTPUT");
        o.command = Options::cmdPublish;
        o.player = args[0];
        o.output = args[1];
        return o;
    }
    // The text depends on whether options were already taken: a bare call has nothing to do, while
    // "--web-player" alone lacks its three arguments.
    if (args.empty())
        Usage(publishing ? "publishing takes PLAYER BOOKDIR OUTPUT" : "nothing to do");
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
    } else if (IsOption(first)) {
        Usage("unknown option " + first);
    } else {
        // Options are no longer looked for at this point, so one placed after PLAYER is counted as
        // an argument.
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
    // The text is printf's format string, so a percent sign added to it must be written twice.
    std::printf(
        "usage: qbpublish [--web-player[=DIR] [--title TEXT]] PLAYER BOOKDIR OUTPUT\n"
        "       qbpublish --pages PAGES [--title TEXT] [--web-player[=DIR]] PLAYER OUTPUT\n"
        "       qbpublish --from OLD.exe [--web-player[=DIR] [--title TEXT]] PLAYER OUTPUT\n"
        "       qbpublish --from OLD.exe... --out-dir DIR [--web-player[=DIR]] PLAYER\n"
        "       qbpublish --site DIR [--title TEXT] [--web-player=DIR] BOOKDIR\n"
        "       qbpublish --site DIR [--title TEXT] [--web-player=DIR] --pages PAGES\n"
        "       qbpublish --site DIR [--title TEXT] [--web-player=DIR] --from OLD.exe\n"
        "       qbpublish --list BOOK.exe\n"
        "       qbpublish --version | --help\n"
        "\n"
        "Publishes the book in BOOKDIR: OUTPUT becomes PLAYER's executable image\n"
        "(without any book PLAYER already carries), the files of BOOKDIR as a\n"
        "deflated ZIP payload, and the payload's offset as ten decimal digits.\n"
        "BOOKDIR must hold main.swf at its root; the player unpacks only files\n"
        "whose path contains a full stop, so other names are left out. Names that\n"
        "differ only in letter case are refused. OUTPUT is written under a\n"
        "temporary name beside it and renamed when complete.\n"
        "\n"
        "      --web-player[=DIR] add quirebook-web/: the web emulator of DIR (default:\n"
        "                        web-player beside qbpublish, else the build tree's)\n"
        "                        and a page that plays main.swf in a web browser,\n"
        "                        which the player opens where no Flash control is\n"
        "                        installed\n"
        "      --title TEXT      the book's title (default: the name of BOOKDIR or\n"
        "                        PAGES, or OLD's without its extension)\n"
        "      --pages PAGES     make the book from the page images in the folder PAGES\n"
        "                        (PNG, JPEG, GIF) in the natural order of their names\n"
        "                        (page2 before page10), with the built-in page-turning\n"
        "                        movie; the book takes the size of its first page\n"
        "      --from OLD.exe... the book comes from existing executables: a book\n"
        "                        executable (its members are copied as they are) or\n"
        "                        a Flash projector (its movie becomes main.swf)\n"
        "      --out-dir DIR     with several OLD.exe: DIR/OLD.exe for each of them\n"
        "      --site DIR        write the book and the web player into the new or\n"
        "                        empty folder DIR, for any static web host to serve\n"
        "                        as it is (index.html at its root); needs no PLAYER\n"
        "  -l, --list BOOK.exe   show the payload offset and the members of a book\n"
        "      --version         show the version\n"
        "  -h, --help            show this help\n"
        "\n"
        "Leaves out of BOOKDIR: OUTPUT and its temporary names, other book\n"
        "executables and system files (.DS_Store, Thumbs.db, .git, ...).\n"
        "\n"
        "On Windows, a book folder, a folder of page images or an old executable\n"
        "dropped onto qbpublish.exe in the Explorer is published beside itself\n"
        "with the web player and the quirebook.exe beside qbpublish.exe; a message\n"
        "box tells the result.\n"
        "\n"
        "Exit codes: 0 done, 1 some of several --from inputs refused, 2 refused or\n"
        "failed (the reason is on standard error).\n");
}
