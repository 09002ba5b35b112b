/*
 * Collects the files of a book folder into a list sorted by member name, ready for packing.
 * CollectBook first checks that the folder exists and has a main.swf at its root, then a recursive
 * walk sorts what it finds into files to pack, system clutter and earlier book executables. The
 * walk state is shared by the whole recursion. Links, unreadable names and the output itself are
 * skipped with a warning, while a folder or attributes that cannot be read end the run with
 * EPublishError. Clutter and books are reported together once the walk is over, and the names are
 * checked last, on the sorted list.
 */
#include "BookFiles.h"

#include "MemberNames.h"
#include "PublishError.h"
#include "SamePath.h"

#include "base/Exception.h"
#include "base/Os.h"
#include "base/Streams.h"
#include "base/Strings.h"
#include "unzip/BookTrailer.h"

#include <algorithm>

namespace {

constexpr uint32_t kDosAttributeBits = 0x07; // read-only, hidden, system
constexpr int32_t kHiddenAttribute = 0x02;

const char* const kClutter[] = {
    ".DS_Store", "Thumbs.db", "ehthumbs.db",     "desktop.ini", ".git",      ".svn",
    ".hg",       "__MACOSX",  ".Spotlight-V100", ".Trashes",    ".fseventsd"};

// Keeps the separator of a root ("/", "C:\\"), where it is part of the name.
std::string WithoutTrailingSeparators(std::string path) {
    // "books//" becomes "books", while "/" is kept by the size test and "C:\" by the colon test.
    while (path.size() > 1 && (path.back() == '\\' || path.back() == '/') &&
           path[path.size() - 2] != ':')
        path.pop_back();
    return path;
}

// folder + '\\' + name, with name's '/' turned into '\\' (which both backends take).
std::string Join(const std::string& folder, const std::string& name) {
    std::string path = folder;
    if (path.empty() || (path.back() != '\\' && path.back() != '/'))
        path += '\\';
    for (char c : name)
        path += c == '/' ? '\\' : c;
    return path;
}

// Whether the file carries a book: an earlier book executable, left out.
bool IsBookExecutable(const std::string& path) {
    try {
        TFileStream f(path, Os::fmOpenRead | Os::fmShareDenyNone);
        return FindBookPayload(f) > 0;
    } catch (const Exception&) {
        return false; // unreadable: packing it reports the reason
    }
}

// output itself and the temporary names TTempFile::CreateFree gives it.
bool IsOutputOrItsTemporary(const std::string& path, const std::string& output) {
    if (output.empty())
        return false;
    if (SameFilePath(path, output) || SameFilePath(path, output + ".tmp"))
        return true;
    // With output "out.exe" the base is "out.exe.", so "out.exe.12.tmp" leaves "12" and matches,
    // while "out.exe.old.tmp" leaves "old" and does not. The size test demands at least one
    // character between base and ".tmp", which also keeps the substr lengths below from wrapping
    // around.
    std::string normal = NormalizedPath(path), base = NormalizedPath(output) + ".";
    if (normal.size() <= base.size() + 4 || CompareText(normal.substr(0, base.size()), base) != 0 ||
        CompareText(normal.substr(normal.size() - 4), ".tmp") != 0)
        return false;
    std::string number = normal.substr(base.size(), normal.size() - 4 - base.size());
    return number.find_first_not_of("0123456789") == std::string::npos;
}

bool IsHidden(const Os::DirEntry& e, const std::string& path) {
    // A negative result means failure and must be ruled out before the bit test, since -1 has
    // every bit set and would look hidden.
    int32_t attributes = Os::FileGetAttr(path);
    return e.name[0] == '.' || (attributes >= 0 && (attributes & kHiddenAttribute));
}

// CollectBook fills this by position, so the order of the fields matters. warn is a reference, and
// the sink must outlive the walk.
struct Walk {
    std::string root;
    const WarningSink& warn;
    std::string output;
    std::vector<BookFile> files;
    std::vector<std::string> clutter, books;

    void Folder(const std::string& relative); // relative: "" or "a/b/"
    void File(const std::string& name, const std::string& path, bool hidden);
};

// Member names grow with '/', disk paths with '\': for root "C:\book" and relative "a/b/", the
// file x.txt gets the name "a/b/x.txt" and the path "C:\book\a\b\x.txt". Only files are recorded,
// so an empty folder leaves no trace in the list.
void Walk::Folder(const std::string& relative) {
    std::string folder = relative.empty() ? root : Join(root, relative);
    std::vector<Os::DirEntry> entries;
    if (!Os::ListFolder(folder, entries))
        throw EPublishError("cannot read the folder " + folder + " (system error " +
                            std::to_string(Os::LastError()) + ")");
    for (const Os::DirEntry& e : entries) {
        if (e.name == "." || e.name == "..")
            continue;
        std::string name = relative + e.name;
        std::string path = Join(folder, e.name);
        // The order of these tests matters. Links go first, so the walk never follows one out of
        // the tree or into a loop. Clutter comes before the tests that open files, and a clutter
        // folder is not entered. The output is recognised by its path before its content is looked
        // at.
        if (e.isLink)
            warn(name + " is a link and is left out");
        else if (IsSystemClutter(e.name))
            clutter.push_back(name + (e.isDirectory ? "/" : ""));
        else if (!e.isDirectory && IsOutputOrItsTemporary(path, output))
            warn(name + " is the book being written (or its temporary file) and is left out");
        else if (!e.isDirectory && IsBookExecutable(path))
            books.push_back(name);
        else if (!IsReadableName(e.name))
            warn(name + " contains a backslash, which cannot be read here; it is left out");
        else if (e.isDirectory)
            Folder(name + "/");
        else
            File(name, path, IsHidden(e, path));
    }
}

void ReportLeftOut(const Walk& walk) {
    if (!walk.books.empty())
        walk.warn("left out " + Listed(walk.books) +
                  ": a book executable (an earlier publication?) is never packed into a book");
    if (!walk.clutter.empty())
        walk.warn("left out system files: " + Listed(walk.clutter));
}

void Walk::File(const std::string& name, const std::string& path, bool hidden) {
    if (hidden)
        warn(name + " is a hidden file; it is packed like the others");
    int32_t attributes = Os::FileGetAttr(path);
    if (attributes < 0)
        throw EPublishError("cannot read the attributes of " + path);
    int64_t age = Os::FileAge(path);
    uint32_t dos = kEarliestDosDateTime;
    // FileAge gives 0 (POSIX) or fails (Win32) for a time outside 1980..2107.
    if (age > 0)
        dos = uint32_t(age);
    else
        warn(name + " has a time stamp that ZIP cannot hold; it is stored as 1980-01-01 00:00");
    // The attributes were checked for failure above, because a negative value would set all the
    // DOS bits here.
    files.push_back(BookFile{name, path, dos, StoredAttributes(attributes)});
}

// The player starts "main.swf" in the working folder; Windows finds it in any letter case.
bool IsMovieName(const std::string& name) {
    return CompareText(name, "main.swf") == 0;
}

// Looked for before the walk, so that a wrong folder is refused with this
// reason rather than with whatever its contents trip over.
bool HasRootMovie(const std::string& root) {
    std::vector<Os::DirEntry> entries;
    if (!Os::ListFolder(root, entries))
        return false;
    // A link named main.swf does not count, because the walk would leave it out of the book.
    for (const Os::DirEntry& e : entries)
        if (!e.isDirectory && !e.isLink && IsMovieName(e.name))
            return true;
    return false;
}

} // namespace

// Takes the names by value, so sorting them leaves the caller's list in its order.
std::string Listed(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string& n : names)
        text += (text.empty() ? "" : ", ") + n;
    return text;
}

bool IsSystemClutter(const std::string& entryName) {
    // rfind with position 0 tests only the start of the name, so "a._b" is not clutter.
    if (entryName.rfind("._", 0) == 0)
        return true;
    for (const char* name : kClutter)
        if (CompareText(entryName, name) == 0)
            return true;
    return false;
}

uint32_t StoredAttributes(int32_t windowsAttributes) {
    // For example, 0x23 keeps 0x03 (read-only and hidden), and the archive bit is then set whether
    // or not the file had it.
    return (uint32_t(windowsAttributes) & kDosAttributeBits) | uint32_t(Os::faArchive);
}

std::vector<BookFile> CollectBook(const std::string& bookDir, const WarningSink& warn,
                                  const std::string& output) {
    Walk walk{WithoutTrailingSeparators(bookDir), warn, output, {}, {}, {}};
    if (!Os::DirectoryExists(walk.root))
        throw EPublishError("the book folder " + bookDir + " does not exist");
    if (!HasRootMovie(walk.root))
        throw EPublishError("the book folder " + bookDir +
                            " has no main.swf at its root, which the player starts");
    walk.Folder("");
    ReportLeftOut(walk);
    // Sorting by the bytes of the name makes the order independent of how the system lists
    // folders; upper case comes before lower case.
    std::sort(walk.files.begin(), walk.files.end(),
              [](const BookFile& a, const BookFile& b) { return a.name < b.name; });
    CheckMemberNames(walk.files, warn);
    return walk.files;
}
