/*
 * Finds the web emulator and the built-in movie by trying places derived from the program's
 * folder. EmulatorPlaces and MoviePlaces list the candidates, the bundle's before the build
 * tree's, and FirstExisting returns the first that exists or raises an error naming them all.
 * Folder arguments must end in a separator, because names are appended to them directly.
 */
#include "InstalledFiles.h"

#include "PublishError.h"

#include "base/Os.h"
#include "base/NameRules.h"
#include "base/Strings.h"

namespace {

// The folder above one (both end in a separator); a root stays itself.
std::string Parent(const std::string& folder) {
    if (folder.size() < 2)
        return folder;
    // The trailing separator is cut off first, or ExtractFilePath would return the same folder:
    // "/opt/qb/bin/" becomes "/opt/qb/bin" and then "/opt/qb/". A single relative name such as
    // "bin/" has nothing above it and is returned unchanged.
    std::string parent = ExtractFilePath(folder.substr(0, folder.size() - 1));
    return parent.empty() ? folder : parent;
}

std::string Under(std::string folder, std::initializer_list<const char*> parts) {
    bool first = true;
    for (const char* part : parts) {
        // The folder brings its own separator, so one goes only between the parts.
        if (!first)
            folder += PathDelimiter();
        folder += part;
        first = false;
    }
    return folder;
}

const char kBundle[] = "the bundle's, beside qbpublish";
const char kBuildTree[] = "the build tree's, made by ./dev build";

// folder selects whether a directory or a file is wanted. The hint is appended as it stands, so it
// brings its own punctuation or is empty.
std::string FirstExisting(const std::vector<InstalledPlace>& places, bool folder,
                          const std::string& thing, const std::string& hint) {
    for (const InstalledPlace& p : places)
        if (folder ? Os::DirectoryExists(p.path) : Os::FileExists(p.path))
            return p.path;
    std::string looked;
    for (const InstalledPlace& p : places)
        looked += (looked.empty() ? "" : "; ") + p.path + " (" + p.what + ")";
    throw EPublishError("no " + thing + " where qbpublish looks for it: " + looked + hint);
}

} // namespace

std::vector<InstalledPlace> EmulatorPlaces(const std::string& programFolder) {
    return {{Under(programFolder, {"web-player"}), kBundle},
            {Under(Parent(programFolder), {"web-player", "node_modules", "@ruffle-rs", "ruffle"}),
             kBuildTree}};
}

std::vector<InstalledPlace> MoviePlaces(const std::string& programFolder) {
    // Goes up two folders, where the emulator needs one: from "/src/build/bin/" the movie is
    // sought below "/src/" and the emulator below "/src/build/".
    return {{Under(programFolder, {"movie", "main.swf"}), kBundle},
            {Under(Parent(Parent(programFolder)), {"samples", "book", "main.swf"}), kBuildTree}};
}

std::string ProgramFolder() {
    return ExtractFilePath(Os::ModuleFileName());
}

std::string FindEmulatorFolder(const std::string& programFolder) {
    return FirstExisting(EmulatorPlaces(programFolder), true, "web player",
                         "; --web-player=DIR names another folder");
}

std::string FindBuiltInMovie(const std::string& programFolder) {
    return FirstExisting(MoviePlaces(programFolder), false, "built-in movie", "");
}

std::string EmulatorFolderFor(const std::string& dir) {
    // A folder that was named is not checked here; only the search makes sure of existence.
    return dir.empty() ? FindEmulatorFolder() : dir;
}
