/*
 * Writes a book and its web player as a folder tree. WriteSite makes its checks first, merges the
 * book's members with the web player's files, and fills a draft folder by two routes: members that
 * are plain files are copied singly, while members with copied data are unpacked together from the
 * payload. The finished draft is then renamed to the wanted folder. If anything throws before
 * that, the destructor of TDraftFolder removes the draft and all it holds.
 */
#include "Site.h"

#include "PublishError.h"
#include "TempFile.h"
#include "WebPlayer.h"

#include "base/FreeFile.h"
#include "base/Os.h"
#include "base/Streams.h"
#include "base/Strings.h"
#include "unzip/BookTrailer.h"
#include "unzip/UnZipper.h"

#include <set>
#include <vector>

namespace {

constexpr int32_t kCopyChunk = 65536;

// The draft's name is dir plus a suffix, so "site\" would put it inside the folder as "site\.tmp"
// instead of beside it. A lone separator and the one after a drive colon stay, because "c:\" and
// "c:" mean different folders.
std::string WithoutTrailingSeparators(std::string path) {
    while (path.size() > 1 && (path.back() == '\\' || path.back() == '/') &&
           path[path.size() - 2] != ':')
        path.pop_back();
    return path;
}

std::string Backslashed(std::string name) {
    for (char& c : name)
        if (c == '/')
            c = '\\';
    return name;
}

bool HasEntries(const std::string& folder) {
    std::vector<Os::DirEntry> entries;
    // An unreadable folder is a failure; taking it for empty would let the site go where files may
    // already be.
    if (!Os::ListFolder(folder, entries))
        throw EPublishError("cannot read the folder " + folder + " (system error " +
                            std::to_string(Os::LastError()) + ")");
    for (const Os::DirEntry& e : entries)
        if (e.name != "." && e.name != "..")
            return true;
    return false;
}

void CheckSiteDir(const std::string& dir) {
    switch (Os::GetEntryKind(dir)) {
    case Os::ekFile:
        throw EPublishError("the site folder " + dir + " is a file");
    case Os::ekLink:
        throw EPublishError("the site folder " + dir + " is a link; name the folder itself");
    case Os::ekFolder:
        if (HasEntries(dir))
            throw EPublishError("the site folder " + dir +
                                " already holds files; a site is written only into a new or "
                                "empty folder, never over or beside an old one");
        break;
    case Os::ekNone:
        break;
    }
    // No folder part means the current folder, which needs no check.
    std::string parent = ExtractFilePath(dir);
    if (!parent.empty() && !Os::DirectoryExists(parent))
        throw EPublishError("cannot write the site " + dir + ": the folder " + parent +
                            " does not exist");
}

void CheckNoRootPage(const std::vector<BookFile>& files) {
    // The whole name is compared, without regard to case: "Index.HTML" is refused, as it would be
    // the same file on Windows, while "docs/index.html" passes.
    for (const BookFile& f : files)
        if (CompareText(f.name, "index.html") == 0)
            throw EPublishError("the book has an index.html of its own at its root, where the "
                                "site's page goes");
}

// Deletes as much as it can and ignores failures, since it runs from a destructor, where an
// exception would end the program.
void RemoveTree(const std::string& path) {
    std::vector<Os::DirEntry> entries;
    if (Os::ListFolder(path, entries))
        for (const Os::DirEntry& e : entries) {
            if (e.name == "." || e.name == "..")
                continue;
            std::string full = path + "\\" + e.name;
            // Links are tested before folders: walking into a linked folder would delete files
            // outside the draft.
            if (e.isLink)
                Os::RemoveLink(full);
            else if (e.isDirectory)
                RemoveTree(full);
            else
                Os::DeleteFile(full);
        }
    // Comes last because a folder must be empty to be removed.
    Os::RemoveDir(path);
}

// The site while it is written: removed with everything in it unless kept.
class TDraftFolder {
public:
    // Makes the first free folder dir + ".tmp", dir + ".1.tmp", ...
    explicit TDraftFolder(const std::string& dir) : FPath(CreateFreeFolder(dir, ".tmp")) {
        // Throwing from the constructor means the destructor does not run, so RemoveTree is not
        // called with the empty path.
        if (FPath.empty())
            throw EPublishError("cannot make the folder " + dir + ".tmp (system error " +
                                std::to_string(Os::LastError()) + ")");
    }
    ~TDraftFolder() {
        if (!FKeep)
            RemoveTree(FPath);
    }
    // Two copies would both remove the same folder, one of them perhaps while the other is still
    // being filled.
    TDraftFolder(const TDraftFolder&) = delete;
    TDraftFolder& operator=(const TDraftFolder&) = delete;
    const std::string& Path() const { return FPath; }
    void Keep() { FKeep = true; }

private:
    std::string FPath;
    bool FKeep = false;
};

void MakeFolders(const std::string& root, const std::string& name) {
    std::string folder = ExtractFilePath(Backslashed(name));
    // A member at the root, such as main.swf, needs no folder.
    if (folder.empty())
        return;
    if (Os::WalkFolders(root, folder, true, false).end != Os::weFolder)
        throw EPublishError("cannot make the folder " + root + "\\" + folder);
}

// Copies the file of a member into the site; gives its length.
int64_t CopyInto(const std::string& root, const BookFile& f) {
    MakeFolders(root, f.name);
    TFileStream in(f.path, Os::fmOpenRead | Os::fmShareDenyWrite);
    TFileStream out(root + "\\" + Backslashed(f.name), fmCreateNew);
    std::vector<uint8_t> buffer(kCopyChunk);
    int64_t left = in.Size();
    while (left > 0) {
        int32_t n = int32_t(left < kCopyChunk ? left : kCopyChunk);
        in.ReadBuffer(buffer.data(), n);
        out.WriteBuffer(buffer.data(), n);
        left -= n;
    }
    // Set after the last write, because writing would change the date again.
    Os::FileSetDate(out.Handle(), f.dosDateTime); // the host's Last-Modified
    return in.Size();
}

// The members with copied data, unpacked by the reader with the player's
// pattern; a member it does not write is a failure named by its message.
int64_t UnpackInto(const std::string& root, const std::string& payload,
                   const std::vector<const BookFile*>& members) {
    // Held with backslashes to match the form in which the reader's entries are compared below; a
    // name listed twice is kept once.
    std::set<std::string> wanted;
    for (const BookFile* f : members)
        wanted.insert(Backslashed(f->name));
    // Declared outside the block because the handler fills it by reference and it is read after
    // the reader is gone.
    std::string problem;
    {
        TUnZipper zip(nullptr);
        zip.DoProcessMessages = false;
        zip.IncompleteZipMode = izAssumeNotAZip; // report damage, never ask for disks
        zip.OnHandleMessage = [&problem](TUnZipper*, int32_t, const std::string& text,
                                         const std::string&, uint32_t, int32_t& answer) {
            // The first message is kept, being nearest to the cause. Each one is answered with
            // cancel, so nothing waits for a user.
            if (problem.empty())
                problem = text;
            answer = Os::idCancel;
        };
        zip.SetZipName(payload);
        zip.SetArchiveWindow(BookPayloadWindow(payload)); // a book executable, read in place
        zip.ReadDirectory();
        zip.FilesList().Add("*.*");
        zip.SetDestDir(root);
        zip.RecreateDirs = true;
        zip.RetainAttributes = false; // a web host needs no read-only or hidden files
        zip.OverwriteMode = Never;
        // The pattern above is broad; this narrows it to the wanted members. The match is exact,
        // including case.
        zip.OnStartUnZip = [&wanted](TUnZipper* z, int32_t index, std::string&, bool& skip) {
            const TZipHeaderInfo& e = z->Entry(index);
            skip = wanted.count(e.Directory() + e.FileName()) == 0;
        };
        zip.UnZip();
    } // the reader closes the payload here
    int64_t bytes = 0;
    // Success is judged by what lies on disk: a wanted file that is missing fails the whole site,
    // with the reader's message if there was one.
    for (const std::string& name : wanted) {
        std::string path = root + "\\" + name;
        if (!Os::FileExists(path))
            throw EPublishError("cannot unpack " + name + " of the book" +
                                (problem.empty() ? "" : ": " + problem));
        TFileStream f(path, Os::fmOpenRead | Os::fmShareDenyNone);
        bytes += f.Size();
    }
    return bytes;
}

} // namespace

SiteResult WriteSite(const SiteRequest& r) {
    std::string dir = WithoutTrailingSeparators(r.dir);
    CheckSiteDir(dir);
    CheckNoRootPage(r.files);
    // Must outlive the copying below, since the file list refers to pages this object made.
    TWebPlayer web(r.emulatorDir, r.title);
    std::vector<BookFile> files = r.files;
    AddWebPlayer(files, web.Files());
    // Takes the name index.html at the root, the place CheckNoRootPage has just found free in the
    // book.
    files.push_back(web.SitePage());

    TDraftFolder draft(dir);
    SiteResult result;
    // Holds pointers into files, so that vector must not grow or be reordered before UnpackInto is
    // done.
    std::vector<const BookFile*> copied;
    for (const BookFile& f : files) {
        if (f.copied) {
            copied.push_back(&f);
            continue;
        }
        result.bytes += CopyInto(draft.Path(), f);
        ++result.fileCount;
    }
    if (!copied.empty()) {
        result.bytes += UnpackInto(draft.Path(), r.payload, copied);
        result.fileCount += copied.size();
    }
    // An empty target passed the check but would stand in the way of the rename. Removing a folder
    // fails if something has been put into it meanwhile, so such files are not lost.
    if (Os::DirectoryExists(dir) && !Os::RemoveDir(dir))
        throw EPublishError("cannot replace the empty folder " + dir + " (system error " +
                            std::to_string(Os::LastError()) + ")");
    if (!Os::RenameFile(draft.Path(), dir))
        throw EPublishError("cannot rename " + draft.Path() + " to " + dir + " (system error " +
                            std::to_string(Os::LastError()) + ")");
    // From here the destructor must not remove anything; called before the rename, it would leave
    // the draft behind when the rename failed.
    draft.Keep();
    return result;
}
