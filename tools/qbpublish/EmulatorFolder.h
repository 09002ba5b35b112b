// Where qbpublish looks for the web emulator when --web-player names no
// folder: the build tree's web-player/ folder beside the folder of the
// running program, as ./dev build installs it.
#pragma once

#include <string>

// The path, built with the platform's separator.
std::string InstalledEmulatorFolder();

// The folder --web-player uses: dir, or the installed one, which must exist
// (EPublishError says where qbpublish looked).
std::string EmulatorFolderFor(const std::string& dir);
