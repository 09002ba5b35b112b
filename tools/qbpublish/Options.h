// Command line of qbpublish.
#pragma once

#include <string>
#include <vector>

struct Options {
    enum Command { cmdPublish, cmdFrom, cmdList, cmdVersion, cmdHelp };
    Command command = cmdHelp;
    std::string player;            // publish
    std::string bookDir;           // publish
    std::string output;            // publish
    std::string book;              // --list
    bool webPlayer = false;        // publish --web-player[=DIR]
    std::string webPlayerDir;      // empty: the build tree's emulator folder
    std::string title;             // publish --title TEXT (needs --web-player)
    std::vector<std::string> from; // --from OLD.exe ...: the executables to publish again
    std::string outDir;            // --from ... --out-dir DIR: where their books go
};

// Raises EPublishError with a usage hint for anything it does not understand.
Options ParseOptions(int argc, char** argv);
void PrintHelp();
