#include "base/Folders.h"

#include "base/Os.h"
#include "base/Strings.h"

#include <vector>

// A loop, not recursion, since a stored name may hold tens of thousands of
// levels; only the lengths of the missing folders are kept.
bool MakeFolders(const std::string& Path) {
    const std::string p = ExcludeTrailingBackslash(Path);
    std::vector<size_t> missing;
    size_t length = p.size();
    while (length > 2 && !Os::DirectoryExists(p.substr(0, length))) {
        missing.push_back(length);
        // The parent ends at the last separator before the end, so it is always
        // shorter. A ':' is no boundary here: for the folder 'a.txt:' of a stored
        // name 'a.txt:evil' the path rules would make the folder its own parent.
        size_t cut = p.find_last_of("\\/", length - 2);
        if (cut == std::string::npos)
            break;
        length = cut; // the parent without its trailing separator
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        const std::string folder = p.substr(0, *it);
        // Made meanwhile by someone else counts as made.
        if (!Os::CreateDir(folder) && !Os::DirectoryExists(folder))
            return false;
    }
    return true;
}
