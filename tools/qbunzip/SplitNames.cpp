#include "SplitNames.h"

#include "base/Format.h"
#include "base/Os.h"
#include "base/Strings.h"
#include "unzip/UnZipper.h"

// Built from the whole name, not from the base name, which ends at the first
// '.' and would lose the rest of a name such as my.book.zip.
std::string ZipSplitPartName(const std::string& archive, int32_t part, TSplitPartType type) {
    if (type == spLast)
        return archive;
    return ChangeFileExt(archive, Format(".z%2.2d", {part}));
}

void UseSplitPartNames(TUnZipper& zip, const std::string& archive) {
    zip.OnFileNameForSplitPart = [archive](TUnZipper* sender, std::string& name, int32_t part,
                                           TSplitPartType type) {
        // With a handler installed the reader no longer names parts itself.
        std::string own = DefaultSplitPartName(name, sender->BlockMode, part, type);
        std::string other = ZipSplitPartName(archive, part, type);
        // A missing file keeps the reader's name, so that the error names it.
        name = !Os::FileExists(own) && Os::FileExists(other) ? other : own;
    };
}
