#include "launcher/WorkFolder.h"

#include "base/Exception.h"
#include "base/Os.h"
#include "base/Strings.h"

#include <vector>

namespace {

// A symbolic link or junction at Path (a trailing separator would make the
// system look through the link, so it is cut off first).
bool IsLink(const std::string& Path) {
    int32_t attr = Os::FileGetAttr(ExcludeTrailingBackslash(Path));
    return attr != -1 && (attr & Os::faReparsePoint) != 0;
}

// A link to a file goes with DeleteFile, a link to a folder with RemoveDir;
// neither touches what the link points to.
void RemoveLink(const std::string& Path) {
    std::string p = ExcludeTrailingBackslash(Path);
    if (!Os::DeleteFile(p))
        Os::RemoveDir(p);
}

bool IsDotEntry(const std::string& name) {
    std::string n = Trim(name);
    return n == "." || n == "..";
}

bool ForceDirectories(const std::string& Folder) {
    std::string p = ExcludeTrailingBackslash(Folder);
    if (p.empty())
        return false;
    if (Os::DirectoryExists(p))
        return true;
    // The parent of a drive ("C:") or of a root is the path itself: the top.
    std::string parent = ExcludeTrailingBackslash(ExtractFilePath(p));
    if (!parent.empty() && parent != p && !ForceDirectories(parent))
        return false;
    return Os::CreateDir(p) || Os::DirectoryExists(p);
}

} // namespace

int64_t GetArchiveSize(const std::string& FileName) {
    Os::FileHandle h = Os::FileOpen(FileName, Os::fmOpenRead);
    if (h == Os::InvalidHandle)
        return 0xFFFFFFFFll;
    int64_t size = Os::FileSeek(h, 0, 2);
    Os::FileClose(h);
    // A failing size query reports all 32 bits set, as an unopenable file does.
    return size < 0 ? 0xFFFFFFFFll : int64_t(uint32_t(size));
}

void ClearFolder(const std::string& Folder) {
    std::string path = IncludeTrailingBackslash(Folder);
    if (IsLink(path))
        return;
    std::vector<Os::DirEntry> entries;
    Os::ListFolder(path, entries);
    for (const Os::DirEntry& e : entries) {
        if (IsDotEntry(e.name))
            continue;
        std::string full = path + e.name;
        if (e.isLink) {
            RemoveLink(full);
        } else if (e.isDirectory) {
            ClearFolder(full);
            Os::RemoveDir(full);
        } else {
            Os::DeleteFile(full);
        }
    }
}

void MakeWorkFolder(const std::string& Folder) {
    if (IsLink(Folder))
        RemoveLink(Folder);
    if (Os::DirectoryExists(Folder))
        return;
    if (!ForceDirectories(Folder))
        throw Exception("Fail to create directory: \r\n\r\n\"" + Folder + "\"");
}

void RemoveWorkFolder(const std::string& Folder) {
    if (Folder.empty())
        return;
    if (IsLink(Folder)) {
        RemoveLink(Folder);
        return;
    }
    if (!Os::DirectoryExists(Folder))
        return;
    ClearFolder(Folder);
    Os::RemoveDir(Folder);
}
