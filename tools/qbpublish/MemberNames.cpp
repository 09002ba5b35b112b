#include "MemberNames.h"

#include "base/Strings.h"

#include <map>

namespace {

bool IsAscii(const std::string& s) {
    for (unsigned char c : s)
        if (c >= 0x80)
            return false;
    return true;
}

bool HasForbiddenCharacter(const std::string& s) {
    for (unsigned char c : s)
        if (c < 0x20 || std::string("<>:\"|?*\\").find(char(c)) != std::string::npos)
            return true;
    return false;
}

} // namespace

bool IsReadableName(const std::string& entryName) {
    return entryName.find('\\') == std::string::npos;
}

bool ChosenByPlayer(const std::string& name) {
    return name.find('.') != std::string::npos;
}

void WarnAboutNames(const std::vector<std::string>& names, const WarningSink& warn) {
    std::map<std::string, std::string> byFoldedName;
    for (const std::string& name : names) {
        if (!ChosenByPlayer(name))
            warn(name + " has no full stop in its path: the player unpacks only names with one, "
                        "so it will leave this file out");
        if (!IsAscii(name))
            warn(name + " is not plain ASCII: the player may unpack it under another name");
        if (HasForbiddenCharacter(name))
            warn(name + " contains a character that Windows does not allow in file names");
        auto seen = byFoldedName.emplace(UpperCase(name), name);
        if (!seen.second)
            warn(name + " and " + seen.first->second +
                 " differ only in letter case: on Windows one overwrites the other");
    }
}
