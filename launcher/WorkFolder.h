// The working folder in the temporary folder: its creation, emptying and
// removal, and the size test of the temporary archive.
//
// Nothing here follows a symbolic link or junction: a link met inside a
// folder is removed itself, and a working folder that is a link is never
// entered, so nothing outside the temporary folder can be deleted through one.
//
// Error policy: only MakeWorkFolder raises (Exception, the folder-creation
// message); the others ignore failures, as the close-time clean-up must.
#pragma once

#include <cstdint>
#include <string>

// The size of the file as the low 32 bits of its real size, taken as
// unsigned; 4294967295 when the file cannot be opened.
int64_t GetArchiveSize(const std::string& FileName);

// Deletes everything inside Folder, recursively; the folder itself stays.
// What cannot be deleted (a read-only file, a file in use, the folders above
// them) stays, without a report. Does nothing when Folder is itself a link.
void ClearFolder(const std::string& Folder);

// Creates Folder (ending in a backslash) with any missing parent folders when
// it is not an existing folder; a link standing at its place is removed first.
// Raises Exception "Fail to create directory: \r\n\r\n\"<Folder>\"" on failure.
void MakeWorkFolder(const std::string& Folder);

// The close-time clean-up: when Folder names an existing folder, empties it
// and removes it. A link at its place is removed, not entered.
void RemoveWorkFolder(const std::string& Folder);
