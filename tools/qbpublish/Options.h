// Command line of qbpublish.
#pragma once

#include <string>

struct Options {
    enum Command { cmdPublish, cmdList, cmdVersion, cmdHelp };
    Command command = cmdHelp;
    std::string player;  // publish
    std::string bookDir; // publish
    std::string output;  // publish
    std::string book;    // --list
    bool webPlayer = false;       // publish --web-player[=DIR]
    std::string webPlayerDir;     // empty: the build tree's emulator folder
    std::string title;            // publish --title TEXT (needs --web-player)
};

// Raises EPublishError with a usage hint for anything it does not understand.
Options ParseOptions(int argc, char** argv);
void PrintHelp();
