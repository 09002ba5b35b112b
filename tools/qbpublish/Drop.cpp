/*
 * Turns one dropped path into the options of a normal publishing run, and words the messages shown
 * before or after it. DropOptions strips the path, tells a folder from a file, picks the command
 * and a free output name, and then adds the player and the web player. A folder goes through
 * FolderOptions, which looks for a movie first and page images second. What cannot be published
 * raises EPublishError, whose text can serve as the reason in DropRefused.
 */
#include "Drop.h"

#include "PageImages.h"
#include "PublishError.h"

#include "base/Os.h"
#include "base/Strings.h"

namespace {

constexpr int kMaxNumbered = 999;

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// The path without separators at its end; a drive or the root gives "".
std::string WithoutTrailingSeparators(std::string path) {
    // Without this, adding ".exe" to "C:\books\a\" would name a file inside the folder instead of
    // beside it. "C:\" shrinks to "C:" and then to "", which DropOptions refuses as a whole drive.
    while (!path.empty() && IsSeparator(path.back()))
        path.pop_back();
    if (!path.empty() && path.back() == ':')
        path.clear();
    return path;
}

// Goes by the names alone and opens no image. A folder that cannot be listed counts as holding
// none, and links and subfolders do not count.
bool HoldsPageImages(const std::string& folder) {
    std::vector<Os::DirEntry> entries;
    if (!Os::ListFolder(folder, entries))
        return false;
    for (const Os::DirEntry& e : entries)
        if (!e.isDirectory && !e.isLink && IsPageImageName(e.name))
            return true;
    return false;
}

Options FolderOptions(const std::string& dropped, const std::string& folder) {
    Options o;
    o.command = Options::cmdPublish;
    // The movie decides first: a folder with both main.swf and images is published as a book
    // folder.
    if (Os::FileExists(IncludeTrailingBackslash(folder) + "main.swf"))
        o.bookDir = folder;
    else if (HoldsPageImages(folder))
        o.pagesDir = folder;
    else
        throw EPublishError(dropped +
                            " is neither a book folder (main.swf at its root) nor a folder of "
                            "page images (*.png, *.jpg, *.jpeg, *.gif)");
    // The folder has lost its trailing separators by now, so "C:\books\a" gives "C:\books\a.exe".
    o.output = FreeOutputName(folder);
    return o;
}

} // namespace

std::string PlayerBeside(const std::string& programFile) {
    return ExtractFilePath(programFile) + "quirebook.exe";
}

Options DropOptions(const std::string& dropped, const std::string& player) {
    const std::string path = WithoutTrailingSeparators(dropped);
    Options o;
    if (path.empty())
        throw EPublishError(dropped + " is a whole drive; drop a book folder onto qbpublish");
    if (Os::DirectoryExists(path)) {
        o = FolderOptions(dropped, path);
    } else if (Os::FileExists(path)) {
        o.command = Options::cmdFrom;
        o.from = {path};
        // For "C:\old\book.exe" the base is "C:\old\book (new)", so the first name tried is
        // "C:\old\book (new).exe", and after that "C:\old\book (new) (2).exe".
        o.output = FreeOutputName(ChangeFileExt(path, "") + " (new)");
    } else {
        throw EPublishError(dropped + " does not exist");
    }
    // Checked after the item itself, so a wrong item is reported before a missing player.
    if (!Os::FileExists(player))
        throw EPublishError("the player " + player +
                            " is missing: qbpublish publishes with the quirebook.exe beside it");
    o.player = player;
    o.webPlayer = true;
    return o;
}

// n = 1 stands for the plain name and numbering starts at " (2)", so the last name tried ends in "
// (999).exe". That makes 998 numbered names, the count given in the message.
std::string FreeOutputName(const std::string& base) {
    for (int n = 1; n <= kMaxNumbered; ++n) {
        std::string name = base + (n > 1 ? " (" + std::to_string(n) + ")" : "") + ".exe";
        // Asks for any kind of entry, not just a file, so a folder with that name also makes it
        // taken.
        if (Os::GetEntryKind(name) == Os::ekNone)
            return name;
    }
    throw EPublishError(base + ".exe and " + std::to_string(kMaxNumbered - 1) +
                        " numbered names beside it are all taken");
}

std::string DropUsage() {
    return "qbpublish makes a book that readers open on Windows with a double click.\n"
           "\n"
           "Drop one of these onto qbpublish.exe:\n"
           "  - a book folder (main.swf at its root): it becomes FOLDER.exe beside it;\n"
           "  - a folder of page images (PNG, JPEG, GIF): a page-turning book FOLDER.exe;\n"
           "  - an old book or Flash projector (.exe): it becomes NAME (new).exe beside it.\n"
           "\n"
           "Every book gets the web player, so that it also opens where no Flash Player is "
           "installed. An existing file is never replaced: a number goes into the new name.\n"
           "\n"
           "In a command prompt, qbpublish --help shows every option.";
}

std::string DropWritten(const Options& o, const std::vector<std::string>& lines) {
    // Relies on how DropOptions fills the options: from has one entry for cmdFrom, and otherwise
    // just one of pagesDir and bookDir is set.
    std::string from = o.command == Options::cmdFrom ? "the old executable " + o.from[0]
                       : o.pagesDir.empty()          ? "the book folder " + o.bookDir
                                                     : "the page images in " + o.pagesDir;
    std::string text = "Written: " + o.output + "\nfrom " + from + ", with the web player.\n";
    for (const std::string& line : lines)
        text += "\n" + line;
    return text;
}

std::string DropRefused(const std::string& dropped, const std::string& reason) {
    return "Nothing was written for " + dropped + ":\n\n" + reason;
}
