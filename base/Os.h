// The one seam to the operating system. Everything above it (base/, unzip/)
// is portable; OsWin32.cpp and OsPosix.cpp are the two backends.
//
// Paths are 8-bit strings in the system code page. The POSIX backend maps
// every '\' to '/' before it calls the system, and never creates links.
// Functions report failure by their result and leave the system's error code
// (Win32 numbering; the POSIX backend maps errno onto it) in LastError().
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// <windows.h> maps these names onto its ...A functions; the seam keeps its own.
#ifdef DeleteFile
#undef DeleteFile
#endif
#ifdef MessageBox
#undef MessageBox
#endif
#ifdef OemToAnsi
#undef OemToAnsi
#endif

namespace Os {

using FileHandle = intptr_t;
constexpr FileHandle InvalidHandle = -1;

// Win32 error codes used across the system.
enum ErrorCode : uint32_t {
    errFileNotFound = 2,
    errPathNotFound = 3,
    errTooManyOpenFiles = 4,
    errAccessDenied = 5,
    errInvalidHandle = 6,
    errNotEnoughMemory = 8,
    errWriteProtect = 19,
    errSharingViolation = 32,
    errHandleDiskFull = 39,
    errFileExists = 80,
    errInvalidParameter = 87,
    errDiskFull = 112,
    errNegativeSeek = 131,
    errDirNotEmpty = 145,
    errAlreadyExists = 183,
    errFilenameTooLong = 206,
};

uint32_t LastError();
void SetLastError(uint32_t code);

// --- files -------------------------------------------------------------------
// Open modes are the class library's numbers: access in the low two bits
// (0 read, 1 write, 2 read/write), sharing in bits 4-6 ($10 exclusive,
// $20 deny write, $30 deny read, $40 deny none).
constexpr uint32_t fmOpenRead = 0x0000;
constexpr uint32_t fmOpenWrite = 0x0001;
constexpr uint32_t fmOpenReadWrite = 0x0002;
constexpr uint32_t fmShareExclusive = 0x0010;
constexpr uint32_t fmShareDenyWrite = 0x0020;
constexpr uint32_t fmShareDenyRead = 0x0030;
constexpr uint32_t fmShareDenyNone = 0x0040;

FileHandle FileOpen(const std::string& path, uint32_t mode);
// Creates the file, or cuts an existing one to length 0, for reading and writing, no sharing.
FileHandle FileCreate(const std::string& path);
// Creates a file that must not exist yet (nor a link of that name), for
// reading and writing, no sharing. Fails (errFileExists, as Windows says)
// when anything stands at path, a link or a dangling link too. With
// ownerOnly, POSIX gives it the mode 0600 from the start (a copy of a book in
// a shared temporary folder); Windows leaves it to the folder's permissions,
// which for the user's temporary folder are the user's.
FileHandle FileCreateNew(const std::string& path, bool ownerOnly = false);
int32_t FileRead(FileHandle h, void* buffer, int32_t count);        // -1 on failure
int32_t FileWrite(FileHandle h, const void* buffer, int32_t count); // -1 on failure
int64_t FileSeek(FileHandle h, int64_t offset, int origin);         // -1 on failure
bool FileTruncate(FileHandle h);             // the file ends at the current position
bool FileSetEnd(FileHandle h, int64_t size); // the file ends at size; the position stays
bool FileFlush(FileHandle h);                // commit to disk (FlushFileBuffers)
// The handle is gone either way; false (LastError set) when the system
// reports a failure, which may mean written data did not reach the file.
// InvalidHandle is closed without failure.
bool FileClose(FileHandle h);

// Last-write time of an open file as a local MS-DOS date/time; 0xFFFFFFFF on failure.
uint32_t FileGetDate(FileHandle h);
// Sets the last-write time from a local MS-DOS date/time, converted to UTC with
// the offset in force now. False for an impossible date or a failing call.
bool FileSetDate(FileHandle h, uint32_t dosDateTime);
// Last-write time of a named file as a local MS-DOS date/time; -1 when it does not exist.
int64_t FileAge(const std::string& path);

bool FileExists(const std::string& path);      // a regular file (a folder does not count)
bool DirectoryExists(const std::string& path); // a folder
bool DeleteFile(const std::string& path);
bool RenameFile(const std::string& from, const std::string& to); // replaces 'to'
bool CreateDir(const std::string& path);                         // one level
bool RemoveDir(const std::string& path); // an empty folder, or a link to one
std::string GetCurrentDir();
bool SetCurrentDir(const std::string& path);

// Attributes in Windows numbering: 1 read-only, 2 hidden, 4 system, $10 folder,
// $20 archive, $400 reparse point (link). -1 when the path does not exist.
// POSIX: read-only is the absence of every write permission bit.
constexpr int32_t faReadOnly = 0x01;
constexpr int32_t faDirectory = 0x10;
constexpr int32_t faArchive = 0x20;
constexpr int32_t faReparsePoint = 0x400;
int32_t FileGetAttr(const std::string& path);
// Windows: SetFileAttributesA with the value. POSIX: bit 1 clears the write
// permissions, its absence restores the owner's; for a Unix mode in the high
// 16 bits (unixMode true) those permission bits apply instead, never setuid,
// setgid or sticky.
bool FileSetAttr(const std::string& path, uint32_t attributes, bool unixMode = false);
// The same for the file open at h, which is the file at path. POSIX sets the
// mode on the handle (fchmod), so no link is followed; Windows sets them by
// the path, which its sharing does not stand against.
bool FileSetAttr(FileHandle h, const std::string& path, uint32_t attributes, bool unixMode);

// --- folders below a destination --------------------------------------------
// A folder's identity on its volume (POSIX: device and inode; Windows: volume
// serial number and file index).
struct FileId {
    uint64_t volume = 0;
    uint64_t index = 0;
    bool operator<(const FileId& o) const {
        return volume != o.volume ? volume < o.volume : index < o.index;
    }
};

enum WalkEnd {
    weFolder,    // every folder is there (made where missing)
    weLink,      // a link (Windows: a reparse point) stands in the way
    weNotFolder, // a file or anything else but a folder stands in the way
    weFailed,    // a folder could not be made or looked at, or the path is too long
};
struct FolderWalk {
    WalkEnd end = weFailed;
    int32_t depth = 0;           // folders walked below base
    FileId reached;              // the last of them, or base itself (end weFolder, identify)
    std::vector<FileId> created; // each folder the walk made, outermost first
};
// Walks the folders of rel ('\' separated, below the folder base, which is
// taken as it is) one component at a time without following links, and makes
// each missing one when create is set. Empty and "." components (Windows: also
// those that are only dots and spaces) stand for the folder they are in. The
// work is linear in the length of rel; a path longer than the system takes is
// refused before anything is made. Without identify, reached stays unset:
// finding it costs the system a call (Windows: an open) for each walk.
FolderWalk WalkFolders(const std::string& base, const std::string& rel, bool create,
                       bool identify = true);

struct DirEntry {
    std::string name; // exactly as the system gives it
    bool isDirectory; // a real folder (not a link to one)
    bool isLink;      // a symbolic link or junction: never followed
};
// Every entry of a folder, "." and ".." included where the system gives them.
bool ListFolder(const std::string& path, std::vector<DirEntry>& out);

// What stands at a path, looked at without following a link. A link is a
// symbolic link or junction, and also a link that the system follows even
// when asked not to (Wine's Unix links, which carry no link attribute): the
// entry is opened and where its handle leads is compared with its name.
enum EntryKind { ekNone = 0, ekFile = 1, ekFolder = 2, ekLink = 3 };
EntryKind GetEntryKind(const std::string& path);
// Removes the link at path itself, never what it points to. False when path
// is no link, or when the system would follow the link to remove it (a
// Unix link to a folder under Wine): such a link stays. Where nothing is
// seen, Wine may hide a dangling Unix link: that one goes too (True).
bool RemoveLink(const std::string& path);

// A lock known to every process of the user's session by its name (letters,
// digits and '-' only), held until ReleaseLock or the end of the process.
// InvalidHandle with errAlreadyExists when another holder has it, this
// process included.
FileHandle AcquireLock(const std::string& name);
void ReleaseLock(FileHandle lock);

// --- system places -----------------------------------------------------------
std::string TempFolder(); // the system's temporary folder, as the system gives it
// Whether standard error is a terminal (a console on Windows): progress
// lines that rewrite themselves go only there.
bool StandardErrorIsTerminal();
// True when the program's console is its own, shared with no other process:
// Windows made it because the starter (the Explorer, a shortcut) has none.
// Typed in a console window, the shell shares it; started with no console at
// all (a pipe, a service) there is none. Natively always false.
bool ConsoleIsItsOwn();
// Closes the program's console, so that its empty window goes while the
// program speaks in message boxes. Natively nothing.
void ReleaseConsole();
// Whether the open file h is the entry path names, reached through no link
// at its last name. Windows compares where the handle leads with the folder's
// own path plus the name (Wine follows Unix links whatever the flags); false
// when that cannot be told. POSIX opens with O_NOFOLLOW: always true.
bool ReachedDirectly(FileHandle h, const std::string& path);
std::string ModuleFileName(); // full path of the running executable

// --- text --------------------------------------------------------------------
// OEM code page to ANSI code page (Win32 OemToCharA); POSIX: code page 437 to UTF-8.
std::string OemToAnsi(const std::string& s);
// UTF-8 to the ANSI code page (Win32); POSIX keeps the bytes.
std::string Utf8ToAnsi(const std::string& s);
// The system locale's case-insensitive comparison.
int CompareTextLocale(const std::string& a, const std::string& b);

// --- drives ------------------------------------------------------------------
enum DriveKind {
    dkUnknown = 0,
    dkNoRoot = 1,
    dkRemovable = 2,
    dkFixed = 3,
    dkRemote = 4,
    dkCdRom = 5,
    dkRamDisk = 6
};
int DriveType(const std::string& root); // POSIX: always dkFixed
// Volume label of the drive root ("A:\"); empty when there is none or it cannot be read.
std::string VolumeLabel(const std::string& root);

// --- user interaction --------------------------------------------------------
// The file-open dialog (Win32 GetOpenFileNameA) with a filter of
// "description|pattern|..." pairs, starting in initialDir. POSIX asks on the
// terminal when standard input is one. False when cancelled or nobody can be asked.
bool AskOpenFileName(const std::string& title, const std::string& filter,
                     const std::string& initialDir, std::string& chosen);
// The folder-selection dialog; a typed folder that does not exist is created
// after a confirmation. POSIX: as above.
bool AskFolder(const std::string& initialDir, std::string& chosen);

// The mouse cursor. ShowArrowCursor sets the normal arrow and returns the
// cursor it replaced, for RestoreCursor to put back (Win32 SetCursor). POSIX
// has no cursor: both do nothing.
using CursorHandle = uintptr_t;
CursorHandle ShowArrowCursor();
void RestoreCursor(CursorHandle previous);

// Message box styles and answers in Win32 numbering.
constexpr uint32_t mbOk = 0, mbOkCancel = 1, mbYesNo = 4, mbIconError = 16, mbIconInformation = 64;
constexpr uint32_t mbTypeMask = 0x0F; // the buttons; the icon and the rest lie above
constexpr int idOk = 1, idCancel = 2, idYes = 6, idNo = 7;

using MessageBoxHandler = std::function<int(void* owner, const std::string& text,
                                            const std::string& caption, uint32_t flags)>;
// Shows a message box (MessageBoxA; an empty caption is passed as none). A
// handler installed with SetMessageBoxHandler answers instead, so that tests
// never wait for a click. POSIX without a handler: the text goes to standard
// error and the answer is the default button (OK, or No / Cancel).
int MessageBox(void* owner, const std::string& text, const std::string& caption, uint32_t flags);
void SetMessageBoxHandler(MessageBoxHandler handler); // empty handler restores the system's

// Dispatches every message waiting in the calling thread's queue; a quit
// message is posted again with its exit code and ends the pump at once.
// A handler installed with SetMessagePumpHandler runs instead. POSIX has no
// queue: without a handler it does nothing.
void PumpMessages();
void SetMessagePumpHandler(std::function<void()> handler);

// --- injected failures -------------------------------------------------------
// Tests install these to make file operations fail as a full disk, a removed
// medium or a refused change would, so that the callers' answers to such
// failures can be tested on the real system. An empty hook lets its calls
// run as usual; no hook is installed outside the tests.
struct FileFaults {
    // Each returns 0 to let the call go on, or the error code it fails with.
    std::function<uint32_t(const std::string& path)> open;    // FileOpen and FileCreate
    std::function<uint32_t(FileHandle h)> read;               // FileRead
    std::function<uint32_t(FileHandle h)> setDate;            // FileSetDate
    std::function<uint32_t(const std::string& path)> setAttr; // FileSetAttr
    std::function<uint32_t(FileHandle h)> close;    // FileClose: closes, then reports the code
    std::function<uint32_t(FileHandle h)> truncate; // FileTruncate (a cut at the position)
    // FileWrite: how many of the count bytes reach the file, reported as the
    // call's result (fewer is a short write); -1 fails it with errDiskFull.
    std::function<int32_t(FileHandle h, int32_t count)> write;
};
void SetFileFaults(FileFaults faults); // an empty table restores normal operation

} // namespace Os
