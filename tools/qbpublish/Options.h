// Command line of qbpublish.
#pragma once

#include <string>
#include <vector>

struct Options {
    enum Command { cmdPublish, cmdFrom, cmdSite, cmdList, cmdVersion, cmdHelp };
    Command command = cmdHelp;
    std::string player;       // publish
    std::string bookDir;      // publish, --site DIR BOOKDIR
    std::string pagesDir;     // --pages DIR: the book is made from page images
    std::string siteDir;      // --site DIR: a web site instead of an executable
    std::string output;       // publish
    std::string book;         // --list
    bool webPlayer = false;   // publish --web-player[=DIR]
    std::string webPlayerDir; // empty: the build tree's emulator folder
    std::string title;        // --title TEXT (with --web-player, --pages or --site)
    std::vector<std::string>
        from;           // --from OLD.exe ...: the executables to publish again (--site: one)
    std::string outDir; // --from ... --out-dir DIR: where their books go
};

// Raises EPublishError with a usage hint for anything it does not understand.
Options ParseOptions(int argc, char** argv);
void PrintHelp();
