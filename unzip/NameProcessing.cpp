#include "unzip/NameProcessing.h"

#include "base/Os.h"

#include <algorithm>

bool OemRuleConverts(TOEMConvert Mode, uint16_t VersionMadeBy) {
    switch (Mode) {
    case oemAlways:
        return true;
    case oemNever:
        return false;
    case oemFlexible:
        return (VersionMadeBy & 0x0B00) != 0x0B00;
    }
    return false;
}

std::string MemberPath(std::string Raw, bool Utf8, bool ConvertOem) {
    // The format declares a name with bit 11 to be UTF-8 whatever its host
    // system; the OEM rule is for the names without it.
    std::string path = Utf8 ? Os::Utf8ToAnsi(Raw) : ConvertOem ? Os::OemToAnsi(Raw) : Raw;
    // Only now: a conversion may map other characters onto '/' (Windows's
    // best fit turns U+FF0F and U+2215 into it), and the system takes that
    // for a separator like any other.
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

void SplitMemberPath(const std::string& Path, std::string& Directory, std::string& FileName) {
    size_t cut = Path.find_last_of("\\:");
    if (cut == std::string::npos) {
        Directory.clear();
        FileName = Path;
        return;
    }
    Directory = Path.substr(0, cut + 1);
    FileName = Path.substr(cut + 1);
    if (Path[cut] == ':')
        Directory += '\\';
}
