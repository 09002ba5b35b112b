// Where qbpublish finds what it adds to books of its own accord: the web
// emulator (--web-player) and the built-in page-turning movie. First beside
// the running program, as a release bundle lays them out
// (<program folder>/web-player, <program folder>/movie/main.swf); then, for
// development, in the build tree the program was built in
// (build/web-player/node_modules/@ruffle-rs/ruffle, samples/book/main.swf).
// Paths are built with the platform's separator, since they are shown.
#pragma once

#include <string>
#include <vector>

struct InstalledPlace {
    std::string path;
    std::string what; // how a message names the place, e.g. "the bundle's"
};

// The places, in the order they are tried, for a program in programFolder
// (ending in a separator).
std::vector<InstalledPlace> EmulatorPlaces(const std::string& programFolder);
std::vector<InstalledPlace> MoviePlaces(const std::string& programFolder);

// The folder of the running program, ending in a separator.
std::string ProgramFolder();

// The first emulator folder that exists; EPublishError names every place
// looked in otherwise.
std::string FindEmulatorFolder(const std::string& programFolder = ProgramFolder());
// The first built-in movie file that exists; EPublishError as above.
std::string FindBuiltInMovie(const std::string& programFolder = ProgramFolder());

// The folder --web-player uses: dir when given, else the found one.
std::string EmulatorFolderFor(const std::string& dir);
