// The working folder in the temporary folder: its creation, emptying and
// removal, and the size test of the temporary archive.
//
// Nothing here follows a link of any kind (symbolic link, junction, or a
// Unix link under Wine, which carries no link attribute): a link met inside
// a folder is removed itself, or left where the system cannot remove it
// without following it, and a working folder that is a link is never
// entered, so nothing outside the temporary folder can be deleted through
// one. Read-only files and folders are deleted too: nothing of one book may
// stay behind to stand in for a member of the next.
//
// Error policy: only MakeWorkFolder and EmptyWorkFolder raise (Exception,
// with the folder's name); the others ignore failures, as the close-time
// clean-up must.
#pragma once

#include <cstdint>
#include <string>

// The size of the file as the low 32 bits of its real size, taken as
// unsigned; 4294967295 when the file cannot be opened.
int64_t GetArchiveSize(const std::string& FileName);

// Deletes everything inside Folder, recursively, read-only entries too (the
// attribute is cleared first); the folder itself stays. What cannot be
// deleted (a file in use, a link the system would follow, the folders above
// them) stays, without a report. Does nothing when Folder is itself a link.
void ClearFolder(const std::string& Folder);

// Deletes the file at Path (a read-only one too) or the link itself; True
// when nothing stands there any more. A folder stays (False).
bool RemoveFileOrLink(const std::string& Path);

// Creates Folder (ending in a backslash) with any missing parent folders when
// it is not an existing folder; a link standing at its place is removed first.
// Raises Exception "Fail to create directory: \r\n\r\n\"<Folder>\"" on failure,
// and when what stands there afterwards is not a real folder.
void MakeWorkFolder(const std::string& Folder);

// The clean-up before unpacking, on a folder made by MakeWorkFolder:
// ClearFolder, then the folder is removed and made anew. Raises Exception
// "Fail to empty directory: \r\n\r\n\"<Folder>\"" when anything is left (a
// file in use, a link the system cannot remove without following it, a
// dangling link Wine does not show), since what is left would stand in for
// a member of the book, or lead outside; a failure to make it anew raises
// MakeWorkFolder's message.
void EmptyWorkFolder(const std::string& Folder);

// The close-time clean-up: when Folder names an existing folder, empties it
// and removes it. A link at its place is removed, not entered.
void RemoveWorkFolder(const std::string& Folder);
