// Where a member goes: its destination folder from the stored path (no way
// out of the destination, no device), the folders it needs, and what may not
// stand in their way. Below the destination folder nothing is made or
// changed through a link.
#include "unzip/UnZipper.h"

#include "base/Folders.h"
#include "base/NameRules.h"
#include "base/Os.h"
#include "base/Strings.h"

#include <string>
#include <vector>

namespace {

// A folder component that leads out of the destination or to a device.
bool HasRefusedComponent(const std::string& folder) {
    size_t start = 0;
    while (start <= folder.size()) {
        size_t end = folder.find('\\', start);
        if (end == std::string::npos)
            end = folder.size();
        const std::string component = folder.substr(start, end - start);
        if (IsParentComponent(component) || IsDeviceName(component))
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace

bool TUnZipper::DestinationFolder(std::string& Folder) const {
    const TZipHeaderInfo& e = *FRun.Entry;
    // The system reads a path only up to a NUL byte, so a stored 'x\..\0\'
    // would reach it as 'x\..', past the '..' rule below: no destination.
    if (e.Directory().find('\0') != std::string::npos ||
        e.FileName().find('\0') != std::string::npos || IsDeviceName(e.FileName()) ||
        IsDotsComponent(e.FileName()))
        return false;
    std::string d = e.Directory();
    if (!RecreateDirs || d.empty()) {
        Folder = FDestDir + "\\";
        return true;
    }
    if (FRelativePathList.Count() > 0)
        StripRelativePath(d);
    if (d.empty()) {
        Folder = FDestDir + "\\";
        return true;
    }
    if (d.size() >= 2 && d[1] == ':')
        d.erase(0, 2); // a stored drive lands under DestDir like a relative path
    size_t lead = d.find_first_not_of('\\');
    d.erase(0, lead == std::string::npos ? d.size() : lead);
    if (HasRefusedComponent(d))
        return false;
    Folder = FDestDir + "\\" + d;
    return true;
}

void TUnZipper::StripRelativePath(std::string& Folder) const {
    for (int32_t i = 0; i < FRelativePathList.Count(); ++i) {
        const std::string& prefix = FRelativePathList.Strings(i);
        if (Folder.size() >= prefix.size() &&
            AnsiSameText(Folder.substr(0, prefix.size()), prefix)) {
            Folder.erase(0, prefix.size());
            return;
        }
    }
}

// Makes the folders of FName (when Create is set) and checks its way: false
// when a link or a file stands where a folder of it belongs below the
// destination folder, or a link where the file goes. A place a handler chose
// outside the destination folder is the caller's: its folders are made as
// they are named.
bool TUnZipper::PreparePlace(const std::string& FName, bool Create) {
    FRun.PlaceName.clear();
    const std::string prefix = FDestDir + "\\";
    const size_t cut = FName.rfind('\\');
    if (cut == std::string::npos || cut + 1 < prefix.size() ||
        FName.compare(0, prefix.size(), prefix) != 0) {
        const std::string parent = ExtractFilePath(FName);
        // A folder that cannot be made leaves the member nowhere to go.
        return !Create || parent.empty() || Os::DirectoryExists(ExcludeTrailingBackslash(parent)) ||
               MakeFolders(parent);
    }
    const std::string rel =
        cut < prefix.size() ? std::string() : FName.substr(prefix.size(), cut - prefix.size());
    const Os::FolderWalk walk = Os::WalkFolders(FDestDir, rel, Create, false);
    FRun.CreatedFolders.insert(walk.created.begin(), walk.created.end());
    if (walk.end == Os::weLink || walk.end == Os::weNotFolder)
        return false;
    const int32_t attr = Os::FileGetAttr(FName);
    FRun.PlaceName = FName;
    FRun.PlaceAttr = attr;
    return attr < 0 || !(attr & Os::faReparsePoint);
}

int32_t TUnZipper::PlaceAttributes(const std::string& FName) {
    if (FName != FRun.PlaceName)
        return Os::FileGetAttr(FName);
    return FRun.PlaceAttr;
}

// A folder entry counts when its folder is there afterwards. Its attributes
// go only onto a folder this run made: never onto the destination folder
// itself (an entry named '', '/', './' or 'C:'), nor onto a folder that was
// there before. A link or a file in its way skips it as not creatable.
void TUnZipper::ExtractFolderEntry(const std::string& Folder, int32_t Index) {
    const std::string path = ExcludeTrailingBackslash(Folder);
    const Os::FolderWalk walk = Os::WalkFolders(FDestDir, Folder.substr(FDestDir.size() + 1), true);
    FRun.CreatedFolders.insert(walk.created.begin(), walk.created.end());
    if (walk.end == Os::weFolder && walk.depth == 0)
        return;
    if (walk.end != Os::weFolder) {
        SkipMember(skipCannotCreate, path, Index);
        return;
    }
    const TZipHeaderInfo& e = *FRun.Entry;
    if (RetainAttributes && FRun.CreatedFolders.count(walk.reached) != 0)
        Os::FileSetAttr(path, e.ExternalAttributes, HasUnixMode(e));
    ++FRun.WrittenCount;
}
