// qbpublish started from the Explorer: the item dropped onto qbpublish.exe
// (its one argument, a full path) is published beside itself with the web
// player, as the command line does it with --web-player, --pages or --from.
// The result is told in a message box, since such a start has no console to
// write to.
#pragma once

#include "Options.h"

#include <string>
#include <vector>

// The player a dropped item is published with: quirebook.exe beside the
// program (programFile, the running qbpublish).
std::string PlayerBeside(const std::string& programFile);

// The command line a dropped item stands for, every one with --web-player:
//   a folder with main.swf at its root  PLAYER FOLDER "FOLDER.exe"
//   a folder of page images             --pages FOLDER PLAYER "FOLDER.exe"
//   a file (an old book or projector)   --from FILE PLAYER "FILE (new).exe"
// where FILE is the file's path without its extension. The output never
// replaces anything: when the name is taken, " (2)", " (3)", ... go before
// ".exe". Raises EPublishError, naming the item, for anything else and when
// the player is missing.
Options DropOptions(const std::string& dropped, const std::string& player);

// base + ".exe", or the first of base + " (2).exe", base + " (3).exe", ...
// at which nothing stands.
std::string FreeOutputName(const std::string& base);

// The message box texts: how to use it (started without an item), what was
// written (the program's own lines of the run after it), and why not.
std::string DropUsage();
std::string DropWritten(const Options& o, const std::vector<std::string>& lines);
std::string DropRefused(const std::string& dropped, const std::string& reason);
