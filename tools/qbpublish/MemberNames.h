// Checks of member names against what the player and Windows make of them.
// None of them refuses a book; they tell the publisher what will go wrong.
#pragma once

#include "BookFiles.h"

#include <string>
#include <vector>

// False for a folder entry's name that the OS seam cannot reach: it maps every
// '\' to '/', so on POSIX a name holding a backslash names another path.
bool IsReadableName(const std::string& entryName);

// True when the player's pattern "*.*" chooses the member: its path has a full stop.
bool ChosenByPlayer(const std::string& name);

// Warns about names without a full stop (the player leaves them packed), names
// that are not plain ASCII (stored as MS-DOS names, so the player reads them as
// OEM text), characters Windows forbids in names, and names that differ only in
// letter case (one overwrites the other on Windows).
void WarnAboutNames(const std::vector<std::string>& names, const WarningSink& warn);
