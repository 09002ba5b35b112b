// The rules for names and paths that the reader, the player, its book server
// and the tools share: which components lead out of a folder or to a device,
// which characters separate folders, how a name is put into a folder. The
// few that differ by platform are marked; the OS seam's backends give them.
#pragma once

#include <string>

// --- components ---------------------------------------------------------------
// A component that Windows resolves to the parent: "..", and the same with
// trailing dots or spaces, which Windows strips from names. What follows a
// ':' names a stream of it: NTFS takes '..:$I30:$INDEX_ALLOCATION' for the
// parent's index, so only the part before the ':' counts.
bool IsParentComponent(const std::string& component);
// A component that names no file of its own: "." and "..", also with
// trailing dots or spaces ("a\.." would be opened as the folder above a).
bool IsDotsComponent(const std::string& component);
// The names Windows opens as devices in every folder: CON, PRN, AUX, NUL,
// CONIN$, CONOUT$, CLOCK$, COM0-COM9 and LPT0-LPT9 (also with the superscript
// digits 1, 2 and 3, as the byte of code page 1252 or in UTF-8), in any
// letter case, with an extension or a stream after it, and with spaces
// before those, which Windows drops. Refused on every system alike, so that
// an archive extracts and a book is served the same way everywhere.
bool IsDeviceName(const std::string& component);

// --- separators (by platform) ---------------------------------------------------
// The separator of the platform's own paths, which paths shown to the user
// are built with: '\' on Windows, '/' elsewhere (the OS seam takes both).
char PathDelimiter();
// Which characters end a folder part: '\' and ':' everywhere; natively '/'
// as well, which the POSIX backend's paths use.
bool IsPathDelimiter(char c);
// Whether two spellings name the same path: any letter case on Windows, the
// same bytes elsewhere.
bool SamePathText(const std::string& a, const std::string& b);

// --- folders ----------------------------------------------------------------------
// Folder with one separator at its end ('\', which both backends take,
// unless it ends in a separator already); empty stays empty.
std::string WithTrailingSeparator(const std::string& folder);
// Name inside folder.
std::string InFolder(const std::string& folder, const std::string& name);
// The system's temporary folder, with its separator at the end.
std::string TempFolderPath();
