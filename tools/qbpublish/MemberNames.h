// Checks of member names against what the player and Windows make of them,
// so that the reader meets no question the publisher could have avoided.
#pragma once

#include "BookFiles.h"

#include <string>
#include <vector>

// False for a folder entry's name that the OS seam cannot reach: it maps every
// '\' to '/', so on POSIX a name holding a backslash names another path.
bool IsReadableName(const std::string& entryName);

// True when the player's pattern "*.*" chooses the member: its path has a full stop.
bool ChosenByPlayer(const std::string& name);

// Leaves out the members the player never unpacks (no full stop in the
// path), each with a note. Raises EPublishError, naming both, for two names
// that differ only in letter case: on Windows the player would ask the
// reader whether to replace one with the other. Warns about names that are
// not plain ASCII (stored as MS-DOS names, so the player reads them as OEM
// text) and characters Windows forbids in names.
void CheckMemberNames(std::vector<BookFile>& files, const WarningSink& warn);
