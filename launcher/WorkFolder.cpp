#include "launcher/WorkFolder.h"

#include "base/Exception.h"
#include "base/Folders.h"
#include "base/Os.h"
#include "base/OwnedFile.h"
#include "base/Strings.h"

#include <vector>

namespace {

constexpr int32_t faHidden = 0x02;
constexpr int32_t faSystem = 0x04;

bool IsDotEntry(const std::string& name) {
    std::string n = Trim(name);
    return n == "." || n == "..";
}

// Clears a read-only attribute, so that a file can be deleted and a folder
// emptied (without write permission nothing inside it goes). Only called
// for what was just seen to be no link: the attribute call would follow one.
void AllowDeletion(const std::string& Path) {
    int32_t attr = Os::FileGetAttr(Path);
    if (attr != -1 && (attr & Os::faReadOnly))
        Os::FileSetAttr(Path, uint32_t(attr & (faHidden | faSystem | Os::faArchive)));
}

// Empties a folder already known to be a real one.
void ClearRealFolder(const std::string& Path) {
    AllowDeletion(ExcludeTrailingBackslash(Path));
    std::vector<Os::DirEntry> entries;
    Os::ListFolder(Path, entries);
    for (const Os::DirEntry& e : entries) {
        if (IsDotEntry(e.name))
            continue;
        std::string full = Path + e.name;
        switch (e.isLink ? Os::ekLink : Os::GetEntryKind(full)) {
        case Os::ekLink:
            Os::RemoveLink(full);
            break;
        case Os::ekFolder:
            ClearRealFolder(full + "\\");
            Os::RemoveDir(full);
            break;
        case Os::ekFile:
            AllowDeletion(full);
            Os::DeleteFile(full);
            break;
        case Os::ekNone:
            break;
        }
    }
}

} // namespace

int64_t GetArchiveSize(const std::string& FileName) {
    Os::OwnedFile file(Os::FileOpen(FileName, Os::fmOpenRead));
    if (!file.IsOpen())
        return 0xFFFFFFFFll;
    int64_t size = Os::FileSeek(file.Get(), 0, 2);
    // A failing size query reports all 32 bits set, as an unopenable file does.
    return size < 0 ? 0xFFFFFFFFll : int64_t(uint32_t(size));
}

bool RemoveFileOrLink(const std::string& Path) {
    switch (Os::GetEntryKind(Path)) {
    case Os::ekLink:
        return Os::RemoveLink(Path);
    case Os::ekFile:
        AllowDeletion(Path);
        return Os::DeleteFile(Path);
    case Os::ekNone:
        Os::RemoveLink(Path); // a dangling link that the system does not show
        return true;
    case Os::ekFolder:
        break;
    }
    return false;
}

void ClearFolder(const std::string& Folder) {
    std::string path = IncludeTrailingBackslash(Folder);
    if (Os::GetEntryKind(path) == Os::ekFolder)
        ClearRealFolder(path);
}

// Only a folder that holds nothing can be removed, whatever the system
// shows of it (Wine lists no dangling Unix link): made anew, it is empty.
void EmptyWorkFolder(const std::string& Folder) {
    ClearFolder(Folder);
    if (!Os::RemoveDir(ExcludeTrailingBackslash(Folder)))
        throw Exception("Fail to empty directory: \r\n\r\n\"" + Folder + "\"");
    MakeWorkFolder(Folder);
}

void MakeWorkFolder(const std::string& Folder) {
    const std::string fail = "Fail to create directory: \r\n\r\n\"" + Folder + "\"";
    if (Os::GetEntryKind(Folder) == Os::ekLink && !Os::RemoveLink(Folder))
        throw Exception(fail);
    if (!Os::DirectoryExists(Folder) && !MakeFolders(Folder))
        throw Exception(fail);
    // Whatever stands there now must be a real folder: a link put in place
    // meanwhile, or one the system would not remove, is not written into.
    if (Os::GetEntryKind(Folder) != Os::ekFolder)
        throw Exception(fail);
}

void RemoveWorkFolder(const std::string& Folder) {
    if (Folder.empty())
        return;
    switch (Os::GetEntryKind(Folder)) {
    case Os::ekLink:
        Os::RemoveLink(Folder);
        break;
    case Os::ekFolder:
        ClearRealFolder(IncludeTrailingBackslash(Folder));
        Os::RemoveDir(ExcludeTrailingBackslash(Folder));
        break;
    default:
        break;
    }
}
