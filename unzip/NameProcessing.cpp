#include "unzip/NameProcessing.h"

#include "base/Os.h"

#include <algorithm>

bool OemRuleConverts(TOEMConvert Mode, uint16_t VersionMadeBy) {
    switch (Mode) {
    case oemAlways: return true;
    case oemNever: return false;
    case oemFlexible: return (VersionMadeBy & 0x0B00) != 0x0B00;
    }
    return false;
}

std::string MemberPath(std::string Raw, bool Utf8, bool ConvertOem) {
    std::replace(Raw.begin(), Raw.end(), '/', '\\');
    // The format declares a name with bit 11 to be UTF-8 whatever its host
    // system; the OEM rule is for the names without it.
    if (Utf8)
        return Os::Utf8ToAnsi(Raw);
    return ConvertOem ? Os::OemToAnsi(Raw) : Raw;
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
