/*
 * Filters and judges the member names of a book before it is published. CheckMemberNames first
 * drops the names the player would skip, then throws on the first pair that match once
 * upper-cased, then gives warnings that stop nothing. The list is edited in place and keeps its
 * order, so the caller goes on with what is left of it.
 */
#include "MemberNames.h"

#include "PublishError.h"

#include "base/Strings.h"

#include <algorithm>
#include <map>

namespace {

bool IsAscii(const std::string& s) {
    for (unsigned char c : s)
        if (c >= 0x80)
            return false;
    return true;
}

bool HasForbiddenCharacter(const std::string& s) {
    // Read as unsigned, since a byte from 0x80 up could be negative as a plain char and pass for a
    // control character.
    for (unsigned char c : s)
        if (c < 0x20 || std::string("<>:\"|?*\\").find(char(c)) != std::string::npos)
            return true;
    return false;
}

void LeaveOutUnchosen(std::vector<BookFile>& files, const WarningSink& warn) {
    auto unchosen = [&warn](const BookFile& f) {
        // The full stop may stand anywhere in the path: "v1.2/readme" stays, "content/readme"
        // goes.
        if (ChosenByPlayer(f.name))
            return false;
        warn(f.name +
             " is left out: the player unpacks only names with a full stop in their "
             "path (name it " +
             f.name + ".txt, for example, to keep it)");
        return true;
    };
    files.erase(std::remove_if(files.begin(), files.end(), unchosen), files.end());
}

} // namespace

bool IsReadableName(const std::string& entryName) {
    return entryName.find('\\') == std::string::npos;
}

bool ChosenByPlayer(const std::string& name) {
    return name.find('.') != std::string::npos;
}

void CheckMemberNames(std::vector<BookFile>& files, const WarningSink& warn) {
    LeaveOutUnchosen(files, warn);
    std::map<std::string, std::string> byFoldedName;
    for (const BookFile& f : files) {
        // emplace keeps an entry that is already there, so on a clash seen.first still holds the
        // earlier spelling. "Main.swf" and then "main.swf" share one key, and the message can name
        // both.
        auto seen = byFoldedName.emplace(UpperCase(f.name), f.name);
        if (!seen.second)
            throw EPublishError(seen.first->second + " and " + f.name +
                                " differ only in letter case: on Windows the player would ask "
                                "the reader whether to replace one with the other; rename one "
                                "of them");
    }
    for (const BookFile& f : files) {
        if (!IsAscii(f.name))
            warn(f.name + " is not plain ASCII: the player may unpack it under another name");
        if (HasForbiddenCharacter(f.name))
            warn(f.name + " contains a character that Windows does not allow in file names");
    }
}
