// Making a folder with every missing parent: the one way the reader (its
// destination, a place a handler chose) and the player (its working folder)
// make folders by path. Below the reader's destination folders are walked
// and made without links instead (Os::WalkFolders).
#pragma once

#include <string>

// Walks up to the first folder that exists, then creates downwards. A path
// of two characters or fewer ("C:") is never created. False when a folder
// could not be made and is not there (the system's error is left).
bool MakeFolders(const std::string& Path);
