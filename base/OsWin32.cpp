// Win32 backend of the OS seam: thin wrappers over the ...A functions. Every
// failure leaves the system's own error code for LastError(); the few checks
// made here before calling the system set a Win32 code of the same meaning.
#include <windows.h>

#include <io.h>

#include "base/Os.h"
#include "base/OsFaults.h"

#include "base/DateTime.h"
#include "base/NameRules.h"
#include "base/Strings.h"

#include <utility>

namespace Os {
namespace {

MessageBoxHandler gMessageBoxHandler;
std::function<void()> gPumpHandler;

HANDLE ToHandle(FileHandle h) {
    return reinterpret_cast<HANDLE>(h);
}
FileHandle FromHandle(HANDLE h) {
    return reinterpret_cast<FileHandle>(h);
}

bool Refuse(uint32_t code) {
    ::SetLastError(code);
    return false;
}

// The ...A functions take paths shorter than MAX_PATH and Windows refuses
// longer ones; Wine may instead cut a path of 32768 characters or more down
// to a short one (its length held in 16 bits) and act on another file. Such
// paths are refused here, before the system sees them.
bool TooLong(const std::string& path) {
    return path.size() >= MAX_PATH && !Refuse(ERROR_FILENAME_EXCED_RANGE);
}

// Sharing for the class library's share numbers 0..4. Compatibility mode (0)
// has no Win32 equivalent; it is treated like deny-none, locking nobody out.
bool ShareFor(uint32_t mode, DWORD& share) {
    static const DWORD kShare[5] = {
        FILE_SHARE_READ | FILE_SHARE_WRITE, // compatibility
        0,                                  // exclusive
        FILE_SHARE_READ,                    // deny write
        FILE_SHARE_WRITE,                   // deny read
        FILE_SHARE_READ | FILE_SHARE_WRITE, // deny none
    };
    uint32_t index = (mode & 0xF0) >> 4;
    if (index > 4)
        return false;
    share = kShare[index];
    return true;
}

// Windows refuses to write to a read-only file by itself; Wine run by root
// does not, as it leaves that check to the Unix permissions, which root passes.
// Checking first keeps a read-only file safe from truncation on both.
bool IsReadOnlyFile(const std::string& path) {
    DWORD attr = GetFileAttributesA(path.c_str());
    return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_READONLY) &&
           !(attr & FILE_ATTRIBUTE_DIRECTORY);
}

// A DOS date/time that names a real moment. Checked here rather than trusting
// every system's DosDateTimeToFileTime to refuse 30 February or second 60.
bool IsValidDos(uint32_t dos) {
    TDateTime unused;
    int year = 1980 + int(dos >> 25), month = int((dos >> 21) & 15), day = int((dos >> 16) & 31);
    int hour = int((dos >> 11) & 31), minute = int((dos >> 5) & 63), second = int(dos & 31) * 2;
    return TryEncodeDate(year, month, day, unused) &&
           TryEncodeTime(hour, minute, second, 0, unused);
}

// A UTC file time as a local DOS date/time; false outside 1980..2107.
bool UtcToDos(const FILETIME& utc, uint32_t& dos) {
    FILETIME local;
    WORD date, time;
    if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToDosDateTime(&local, &date, &time))
        return false;
    dos = (uint32_t(date) << 16) | time;
    return true;
}

} // namespace

uint32_t LastError() {
    return GetLastError();
}
void SetLastError(uint32_t code) {
    ::SetLastError(code);
}

// --- files -------------------------------------------------------------------

FileHandle FileOpen(const std::string& path, uint32_t mode) {
    static const DWORD kAccess[3] = {GENERIC_READ, GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE};
    if (Faults::OpenFails(path))
        return InvalidHandle;
    DWORD share;
    if (TooLong(path))
        return InvalidHandle;
    if ((mode & 3) > 2 || !ShareFor(mode, share)) {
        Refuse(errInvalidParameter);
        return InvalidHandle;
    }
    if ((mode & 3) != fmOpenRead && IsReadOnlyFile(path)) {
        Refuse(errAccessDenied);
        return InvalidHandle;
    }
    HANDLE h = CreateFileA(path.c_str(), kAccess[mode & 3], share, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    return FromHandle(h);
}

FileHandle FileCreate(const std::string& path) {
    if (Faults::OpenFails(path))
        return InvalidHandle;
    if (TooLong(path))
        return InvalidHandle;
    if (IsReadOnlyFile(path)) {
        Refuse(errAccessDenied);
        return InvalidHandle;
    }
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    return FromHandle(h);
}

FileHandle FileCreateNew(const std::string& path, bool) {
    if (Faults::OpenFails(path))
        return InvalidHandle;
    if (TooLong(path))
        return InvalidHandle;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    return FromHandle(h);
}

int32_t FileRead(FileHandle h, void* buffer, int32_t count) {
    if (Faults::ReadFails(h))
        return -1;
    if (count < 0) {
        Refuse(errInvalidParameter);
        return -1;
    }
    DWORD done = 0;
    if (!ReadFile(ToHandle(h), buffer, DWORD(count), &done, nullptr))
        return -1;
    return int32_t(done);
}

int32_t FileWrite(FileHandle h, const void* buffer, int32_t count) {
    if (count < 0) {
        Refuse(errInvalidParameter);
        return -1;
    }
    if ((count = Faults::WritableCount(h, count)) < 0)
        return -1;
    DWORD done = 0;
    if (!WriteFile(ToHandle(h), buffer, DWORD(count), &done, nullptr))
        return done ? int32_t(done) : -1;
    return int32_t(done);
}

int64_t FileSeek(FileHandle h, int64_t offset, int origin) {
    static const DWORD kMethod[3] = {FILE_BEGIN, FILE_CURRENT, FILE_END};
    if (origin < 0 || origin > 2) {
        Refuse(errInvalidParameter);
        return -1;
    }
    LARGE_INTEGER distance, result;
    distance.QuadPart = offset;
    if (!SetFilePointerEx(ToHandle(h), distance, &result, kMethod[origin]))
        return -1;
    return result.QuadPart;
}

bool FileTruncate(FileHandle h) {
    if (Faults::TruncateFails(h))
        return false;
    return SetEndOfFile(ToHandle(h)) != 0;
}

// The end is set at the file pointer, which goes back where it stood.
bool FileSetEnd(FileHandle h, int64_t size) {
    const int64_t position = FileSeek(h, 0, 1);
    if (position < 0 || FileSeek(h, size, 0) < 0)
        return false;
    const bool ended = FileTruncate(h);
    return FileSeek(h, position, 0) >= 0 && ended;
}

bool FileFlush(FileHandle h) {
    return FlushFileBuffers(ToHandle(h)) != 0;
}

bool FileClose(FileHandle h) {
    if (h == InvalidHandle)
        return true;
    if (!CloseHandle(ToHandle(h)))
        return false;
    return !Faults::CloseFails(h);
}

uint32_t FileGetDate(FileHandle h) {
    FILETIME written;
    uint32_t dos;
    if (!GetFileTime(ToHandle(h), nullptr, nullptr, &written) || !UtcToDos(written, dos))
        return 0xFFFFFFFFu;
    return dos;
}

bool FileSetDate(FileHandle h, uint32_t dosDateTime) {
    if (Faults::SetDateFails(h))
        return false;
    if (!IsValidDos(dosDateTime))
        return Refuse(errInvalidParameter);
    FILETIME local, utc;
    if (!DosDateTimeToFileTime(WORD(dosDateTime >> 16), WORD(dosDateTime), &local) ||
        !LocalFileTimeToFileTime(&local, &utc))
        return false;
    return SetFileTime(ToHandle(h), nullptr, nullptr, &utc) != 0;
}

int64_t FileAge(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    uint32_t dos;
    if (TooLong(path) || !GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !UtcToDos(data.ftLastWriteTime, dos))
        return -1;
    return dos;
}

bool FileExists(const std::string& path) {
    if (TooLong(path))
        return false;
    DWORD attr = GetFileAttributesA(path.c_str());
    return attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const std::string& path) {
    if (TooLong(path))
        return false;
    DWORD attr = GetFileAttributesA(path.c_str());
    return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY);
}

bool DeleteFile(const std::string& path) {
    return !TooLong(path) && DeleteFileA(path.c_str()) != 0;
}

bool RenameFile(const std::string& from, const std::string& to) {
    return !TooLong(from) && !TooLong(to) &&
           MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

bool CreateDir(const std::string& path) {
    return !TooLong(path) && CreateDirectoryA(path.c_str(), nullptr) != 0;
}

// On a junction or a symbolic link to a folder this removes the link itself.
bool RemoveDir(const std::string& path) {
    return !TooLong(path) && RemoveDirectoryA(path.c_str()) != 0;
}

std::string GetCurrentDir() {
    DWORD size = GetCurrentDirectoryA(0, nullptr);
    if (size == 0)
        return std::string();
    std::string dir(size, '\0');
    DWORD n = GetCurrentDirectoryA(size, &dir[0]);
    dir.resize(n < size ? n : 0);
    return dir;
}

bool SetCurrentDir(const std::string& path) {
    return !TooLong(path) && SetCurrentDirectoryA(path.c_str()) != 0;
}

int32_t FileGetAttr(const std::string& path) {
    if (TooLong(path))
        return -1;
    DWORD attr = GetFileAttributesA(path.c_str());
    return attr == INVALID_FILE_ATTRIBUTES ? -1 : int32_t(attr);
}

// Windows has no Unix permissions: the whole value is passed as the entry
// holds it, the attributes being its low word.
bool FileSetAttr(const std::string& path, uint32_t attributes, bool /*unixMode*/) {
    if (Faults::SetAttrFails(path))
        return false;
    if (TooLong(path))
        return false;
    return SetFileAttributesA(path.c_str(), attributes) != 0;
}

bool FileSetAttr(FileHandle, const std::string& path, uint32_t attributes, bool unixMode) {
    return FileSetAttr(path, attributes, unixMode);
}

namespace {

// How a folder component counts. Windows drops trailing dots and spaces from
// a name, so one made of nothing else is the folder it is in, unless it
// begins with "..": a parent, which a walk below a folder never takes.
enum class Component { Folder, Self, Parent };

Component KindOf(const std::string& c) {
    if (!IsDotsComponent(c) && c.find_first_not_of(". ") != std::string::npos)
        return Component::Folder;
    return IsParentComponent(c) ? Component::Parent : Component::Self;
}

bool IdOf(const std::string& path, FileId& id) {
    HANDLE h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info;
    const bool ok = GetFileInformationByHandle(h, &info) != 0;
    CloseHandle(h);
    id = FileId{info.dwVolumeSerialNumber,
                (uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    return ok;
}

} // namespace

// Paths here are shorter than MAX_PATH, so building each folder's path from
// the one before costs little.
FolderWalk WalkFolders(const std::string& base, const std::string& rel, bool create,
                       bool identify) {
    FolderWalk walk;
    std::string path = base;
    if (TooLong(base + "\\" + rel))
        return walk;
    size_t start = 0;
    walk.end = weFolder;
    while (start <= rel.size() && walk.end == weFolder) {
        size_t end = rel.find_first_of("\\/", start);
        if (end == std::string::npos)
            end = rel.size();
        const std::string name = rel.substr(start, end - start);
        start = end + 1;
        const Component kind = KindOf(name);
        if (kind == Component::Self)
            continue;
        if (kind == Component::Parent) {
            Refuse(errAccessDenied);
            walk.end = weFailed;
            break;
        }
        path += "\\" + name;
        DWORD attr = GetFileAttributesA(path.c_str());
        bool made = false;
        if (attr == INVALID_FILE_ATTRIBUTES && create) {
            made = CreateDirectoryA(path.c_str(), nullptr) != 0;
            attr = GetFileAttributesA(path.c_str());
        }
        if (attr == INVALID_FILE_ATTRIBUTES)
            walk.end = weFailed;
        else if (attr & FILE_ATTRIBUTE_REPARSE_POINT)
            walk.end = weLink;
        else if (!(attr & FILE_ATTRIBUTE_DIRECTORY))
            walk.end = weNotFolder;
        if (walk.end != weFolder)
            break;
        ++walk.depth;
        FileId id;
        if (made && IdOf(path, id))
            walk.created.push_back(id);
    }
    if (walk.end == weFolder && identify && !IdOf(path.empty() ? "\\" : path, walk.reached))
        walk.end = weFailed;
    return walk;
}

bool ListFolder(const std::string& path, std::vector<DirEntry>& out) {
    std::string pattern = path;
    if (!pattern.empty() && pattern.back() != '\\' && pattern.back() != '/' &&
        pattern.back() != ':')
        pattern += '\\';
    pattern += '*';
    if (TooLong(pattern))
        return false;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        // An empty drive root has no entries at all, not even "." and "..".
        return GetLastError() == ERROR_FILE_NOT_FOUND && DirectoryExists(path);
    do {
        bool link = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        bool folder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        out.push_back(DirEntry{found.cFileName, folder && !link, link});
    } while (FindNextFileA(search, &found));
    DWORD error = GetLastError();
    FindClose(search);
    return error == ERROR_NO_MORE_FILES || Refuse(error);
}

namespace {

// An entry opened as itself where the system allows it: a link is not
// followed on Windows (the reparse-point flag), while Wine follows its Unix
// links anyway. Attribute access only, which no sharing mode locks out.
HANDLE OpenEntry(const std::string& path, bool followLink = false) {
    DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    return CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, flags, nullptr);
}

using FinalPathFn = DWORD(WINAPI*)(HANDLE, LPSTR, DWORD, DWORD);

// The call that names where a handle leads exists from Vista on; XP has no
// file links, so there is nothing to compare there.
FinalPathFn FinalPathFunction() {
    static const FinalPathFn fn = reinterpret_cast<FinalPathFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetFinalPathNameByHandleA")));
    return fn;
}

// The path a handle leads to, as the system names it.
bool FinalPath(HANDLE h, std::string& out) {
    const FinalPathFn fn = FinalPathFunction();
    char buf[4 * MAX_PATH];
    DWORD n = fn ? fn(h, buf, sizeof buf, 0) : 0;
    if (n == 0 || n >= sizeof buf)
        return false;
    out.assign(buf, n);
    return true;
}

std::string WithoutTrailingSeparators(std::string p) {
    while (p.size() > 3 && (p.back() == '\\' || p.back() == '/'))
        p.pop_back();
    return p;
}

// The one link check: whether the handle of path leads where the folder's
// own final path followed by the entry's name does (Same), elsewhere (the
// system followed a link to get there), or cannot be told. The folder is
// opened through any link on its way, as the entry's handle was: only the
// last step counts.
enum class Reached { Same, Elsewhere, Unknown };

Reached WhereHandleLeads(HANDLE h, const std::string& path) {
    size_t cut = path.find_last_of("\\/:");
    if (cut == std::string::npos || cut + 1 >= path.size())
        return Reached::Unknown;
    bool root = cut == 0 || path[cut] == ':' || path[cut - 1] == ':';
    std::string parent = path.substr(0, root ? cut + 1 : cut);
    std::string reached, folder;
    HANDLE p = OpenEntry(parent, true);
    if (p == INVALID_HANDLE_VALUE)
        return Reached::Unknown;
    bool known = FinalPath(p, folder) && FinalPath(h, reached);
    CloseHandle(p);
    if (!known)
        return Reached::Unknown;
    if (folder.empty() || folder.back() != '\\')
        folder += '\\';
    folder += path.substr(cut + 1);
    return lstrcmpiA(folder.c_str(), reached.c_str()) == 0 ? Reached::Same : Reached::Elsewhere;
}

bool LeadsElsewhere(HANDLE h, const std::string& path) {
    return WhereHandleLeads(h, path) == Reached::Elsewhere;
}

struct EntryProbe {
    DWORD nameAttr = INVALID_FILE_ATTRIBUTES; // as the name shows it
    bool opened = false;
    bool openedLink = false; // the handle is the link itself (Windows)
    bool followed = false;   // the handle leads elsewhere (Wine)
    bool folder = false;     // what the handle reached is a folder
};

EntryProbe Probe(const std::string& path) {
    EntryProbe probe;
    probe.nameAttr = GetFileAttributesA(path.c_str());
    if (probe.nameAttr == INVALID_FILE_ATTRIBUTES)
        return probe;
    probe.folder = (probe.nameAttr & FILE_ATTRIBUTE_DIRECTORY) != 0;
    HANDLE h = OpenEntry(path);
    if (h == INVALID_HANDLE_VALUE)
        return probe;
    probe.opened = true;
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(h, &info)) {
        probe.openedLink = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        probe.folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    }
    probe.followed = !probe.openedLink && LeadsElsewhere(h, path);
    CloseHandle(h);
    return probe;
}

bool IsLinkProbe(const EntryProbe& p) {
    return (p.nameAttr & FILE_ATTRIBUTE_REPARSE_POINT) || p.openedLink || p.followed;
}

// Wine removes the target of a Unix link to a file when the link's name is
// deleted, but a rename onto that name replaces the link itself: a fresh
// empty file of our own takes the link's place and is deleted in its turn.
bool ReplaceAndDelete(const std::string& path) {
    for (int i = 0; i < 100; ++i) {
        std::string temp = path + ".~" + std::to_string(i);
        HANDLE h = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS)
                continue;
            return false;
        }
        CloseHandle(h);
        if (!MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
            DWORD error = GetLastError();
            DeleteFileA(temp.c_str());
            return Refuse(error);
        }
        EntryProbe now = Probe(path);
        return !IsLinkProbe(now) && !now.folder && DeleteFileA(path.c_str()) != 0;
    }
    return Refuse(ERROR_FILE_EXISTS);
}

} // namespace

EntryKind GetEntryKind(const std::string& path) {
    if (TooLong(path))
        return ekNone;
    EntryProbe p = Probe(WithoutTrailingSeparators(path));
    if (p.nameAttr == INVALID_FILE_ATTRIBUTES)
        return ekNone;
    if (IsLinkProbe(p))
        return ekLink;
    return p.folder ? ekFolder : ekFile;
}

bool RemoveLink(const std::string& path) {
    if (TooLong(path))
        return false;
    std::string p = WithoutTrailingSeparators(path);
    EntryProbe probe = Probe(p);
    // Wine shows a dangling Unix link nowhere, yet nothing can be created at
    // its name: the rename replaces it as well.
    if (probe.nameAttr == INVALID_FILE_ATTRIBUTES)
        return GetLastError() == ERROR_FILE_NOT_FOUND && ReplaceAndDelete(p);
    if (!IsLinkProbe(probe) || !probe.opened)
        return Refuse(ERROR_INVALID_PARAMETER);
    if (probe.openedLink)
        return (probe.folder ? RemoveDirectoryA(p.c_str()) : DeleteFileA(p.c_str())) != 0;
    // The system follows this link: removing a folder through it would
    // remove the folder it points to.
    if (probe.folder)
        return Refuse(ERROR_ACCESS_DENIED);
    return ReplaceAndDelete(p);
}

// A named mutex in the session's namespace: the system drops it with the
// last handle, so a crashed holder frees it too.
FileHandle AcquireLock(const std::string& name) {
    HANDLE h = CreateMutexA(nullptr, FALSE, ("Local\\" + name).c_str());
    if (!h)
        return InvalidHandle;
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(h);
        Refuse(errAlreadyExists);
        return InvalidHandle;
    }
    return FromHandle(h);
}

void ReleaseLock(FileHandle lock) {
    if (lock != InvalidHandle)
        CloseHandle(ToHandle(lock));
}

// --- system places -----------------------------------------------------------

bool StandardErrorIsTerminal() {
    return _isatty(2) != 0;
}

bool ConsoleIsItsOwn() {
    DWORD processes[2];
    return GetConsoleProcessList(processes, 2) == 1;
}

void ReleaseConsole() {
    FreeConsole();
}

std::string TempFolder() {
    char buf[MAX_PATH + 1];
    DWORD n = GetTempPathA(sizeof buf, buf);
    return (n > 0 && n < sizeof buf) ? std::string(buf, n) : std::string();
}

std::string ModuleFileName() {
    std::string name(MAX_PATH, '\0');
    for (;;) {
        DWORD n = GetModuleFileNameA(nullptr, &name[0], DWORD(name.size()));
        if (n == 0)
            return std::string();
        if (n < name.size()) {
            name.resize(n);
            return name;
        }
        name.resize(name.size() * 2); // cut short: try again with more room
    }
}

// --- text --------------------------------------------------------------------

std::string OemToAnsi(const std::string& s) {
    if (s.empty())
        return s;
    std::string out(s.size(), '\0');
    OemToCharBuffA(s.data(), &out[0], DWORD(s.size()));
    return out;
}

std::string Utf8ToAnsi(const std::string& s) {
    if (s.empty())
        return s;
    int wide = MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), nullptr, 0);
    if (wide <= 0)
        return std::string();
    std::wstring w(size_t(wide), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), &w[0], wide);
    int narrow = WideCharToMultiByte(CP_ACP, 0, w.data(), wide, nullptr, 0, nullptr, nullptr);
    if (narrow <= 0)
        return std::string();
    std::string out(size_t(narrow), '\0');
    WideCharToMultiByte(CP_ACP, 0, w.data(), wide, &out[0], narrow, nullptr, nullptr);
    return out;
}

int CompareTextLocale(const std::string& a, const std::string& b) {
    int r = CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.data(), int(a.size()), b.data(),
                           int(b.size()));
    if (r == 0) // the call failed: an ordinal order is better than none
        return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
    return r - 2;
}

// --- drives ------------------------------------------------------------------

int DriveType(const std::string& root) {
    return int(GetDriveTypeA(root.c_str()));
}

std::string VolumeLabel(const std::string& root) {
    char label[MAX_PATH + 1];
    // An empty removable drive must not raise the system's "insert a disk" box.
    UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS);
    BOOL ok = GetVolumeInformationA(root.c_str(), label, sizeof label, nullptr, nullptr, nullptr,
                                    nullptr, 0);
    SetErrorMode(oldMode);
    return ok ? std::string(label) : std::string();
}

// --- user interaction --------------------------------------------------------

CursorHandle ShowArrowCursor() {
    return reinterpret_cast<CursorHandle>(SetCursor(LoadCursorA(nullptr, IDC_ARROW)));
}

void RestoreCursor(CursorHandle previous) {
    SetCursor(reinterpret_cast<HCURSOR>(previous));
}

int MessageBox(void* owner, const std::string& text, const std::string& caption, uint32_t flags) {
    if (gMessageBoxHandler)
        return gMessageBoxHandler(owner, text, caption, flags);
    return MessageBoxA(static_cast<HWND>(owner), text.c_str(),
                       caption.empty() ? nullptr : caption.c_str(), flags);
}

void SetMessageBoxHandler(MessageBoxHandler handler) {
    gMessageBoxHandler = std::move(handler);
}

void PumpMessages() {
    if (gPumpHandler) {
        gPumpHandler();
        return;
    }
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(int(msg.wParam)); // the application's own loop must still see it
            return;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void SetMessagePumpHandler(std::function<void()> handler) {
    gPumpHandler = std::move(handler);
}

// Without the call (XP) there are no file links to follow.
bool ReachedDirectly(FileHandle h, const std::string& path) {
    if (!FinalPathFunction())
        return true;
    return WhereHandleLeads(ToHandle(h), path) == Reached::Same;
}

} // namespace Os

// The platform's part of the name rules (NameRules.h).
char PathDelimiter() {
    return '\\';
}

bool IsPathDelimiter(char c) {
    return c == '\\' || c == ':';
}

bool SamePathText(const std::string& a, const std::string& b) {
    return AnsiSameText(a, b);
}
