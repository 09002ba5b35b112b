// POSIX backend of the OS seam. Paths arrive with '\' separators and are
// mapped to '/'. The read-only attribute is the absence of write permission
// bits, and it is honoured even for root, as Windows honours it for everyone.
#include "base/Os.h"
#include "base/OsFaults.h"
#include "base/NameRules.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/time.h>
#include <unistd.h>

namespace Os {
namespace {

// Each thread has its own code, as on Windows. Success does not reset it, so it means something
// only right after a failure.
thread_local uint32_t gLastError = 0;
MessageBoxHandler gMessageBoxHandler;
std::function<void()> gPumpHandler;

// A file whose own name holds a backslash cannot be reached through this mapping: "a\b" becomes
// "a/b", the file b in the folder a.
std::string Native(const std::string& path) {
    std::string p(path);
    for (char& c : p)
        if (c == '\\')
            c = '/';
    return p;
}

// Several errno values share one code. ELOOP is here because open with O_NOFOLLOW gives it for a
// link at the last name, which callers see as access denied.
uint32_t MapErrno(int e) {
    switch (e) {
    case ENOENT:
        return errFileNotFound;
    case ENOTDIR:
        return errPathNotFound;
    case EMFILE:
    case ENFILE:
        return errTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ELOOP:
        return errAccessDenied;
    case EBADF:
        return errInvalidHandle;
    case ENOMEM:
        return errNotEnoughMemory;
    case ENOSPC:
        return errDiskFull;
    case EEXIST:
        return errAlreadyExists;
    case ENOTEMPTY:
        return errDirNotEmpty;
    case EINVAL:
        return errInvalidParameter;
    case ENAMETOOLONG:
        return errFilenameTooLong;
    default:
        return 31; // a device or general failure
    }
}

// Reads errno, so it must run before another system call can change it. The false result lets
// callers write "succeeded || Fail()".
bool Fail() {
    gLastError = MapErrno(errno);
    return false;
}

// One write bit, whether owner's, group's or others', is enough to make a file writable: 0444 is
// read-only, 0464 is not. Who is asking plays no part.
bool IsReadOnly(const struct stat& st) {
    return (st.st_mode & 0222) == 0;
}

// The permission bits that attributes give a file of the mode current.
mode_t ModeFor(mode_t current, uint32_t attributes, bool unixMode) {
    // Without a Unix mode the present permissions stay and just the write bits change: 0644 made
    // read-only gives 0444, and clearing the attribute gives 0644 again. With one, the high word
    // replaces them: 0x81A4 there gives 0644.
    mode_t mode = current & 0777;
    if (unixMode)
        mode = (attributes >> 16) & 0777; // never set-user-id, set-group-id or sticky
    else if (!(attributes & faReadOnly))
        mode |= 0200;
    // Applies to a stored Unix mode too, so the read-only attribute wins: 0755 becomes 0555.
    if (attributes & faReadOnly)
        mode &= ~mode_t(0222);
    return mode;
}

// Seconds east of UTC in force now, the offset Windows applies to every file time.
long OffsetNow() {
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    return local.tm_gmtoff;
}

// The time is shifted to local first and then split with gmtime_r, which adds no second shift. 0
// stands for a year that does not fit; no real date gives it, as month and day start at 1. Local
// 2024-03-05 14:30:21 gives 0x586573CA: seconds are halved, so 21 is stored as 10 and reads back
// as 20.
uint32_t ToDos(time_t utc) {
    time_t local = utc + OffsetNow();
    struct tm t;
    gmtime_r(&local, &t);
    int year = t.tm_year + 1900;
    if (year < 1980 || year > 2107)
        return 0;
    uint32_t date = ((year - 1980) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday;
    uint32_t time = (t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2);
    return (date << 16) | time;
}

// On false, utc is left unset. The fields are checked by hand because timegm would accept 30
// February and turn it into a day in March.
bool FromDos(uint32_t dos, time_t& utc) {
    struct tm t;
    std::memset(&t, 0, sizeof t);
    t.tm_year = 80 + (dos >> 25);
    t.tm_mon = int((dos >> 21) & 15) - 1;
    t.tm_mday = (dos >> 16) & 31;
    t.tm_hour = (dos >> 11) & 31;
    t.tm_min = (dos >> 5) & 63;
    t.tm_sec = (dos & 31) * 2;
    static const int days[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int y = t.tm_year + 1900;
    bool leap = (y % 4 == 0) && (y % 100 != 0 || y % 400 == 0);
    // A month field of 0 arrives here as -1 and must be caught before it indexes days. The table
    // allows 29 February, so the leap test refuses it in other years, 2100 among them. A seconds
    // field of 30 means 60 and is refused.
    if (t.tm_mon < 0 || t.tm_mon > 11 || t.tm_mday < 1 || t.tm_mday > days[t.tm_mon] ||
        (t.tm_mon == 1 && !leap && t.tm_mday > 28) || t.tm_hour > 23 || t.tm_min > 59 ||
        t.tm_sec > 59)
        return false;
    utc = timegm(&t) - OffsetNow();
    return true;
}

// Entry i is the code point for byte 0x80 + i. The 16-bit entries are what lets AppendUtf8 stop at
// three bytes.
const uint16_t kCodePage437[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// Takes code points up to 0xFFFF. 0x00E9 becomes the two bytes C3 A9, and 0x2592 the three bytes
// E2 96 92.
void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

} // namespace

uint32_t LastError() {
    return gLastError;
}
void SetLastError(uint32_t code) {
    gLastError = code;
}

FileHandle FileOpen(const std::string& path, uint32_t mode) {
    static const int access[3] = {O_RDONLY, O_WRONLY, O_RDWR};
    if (Faults::OpenFails(path))
        return InvalidHandle;
    // The low two bits pick the access, and 3 would index past the table. The other bits of mode
    // have no effect here.
    if ((mode & 3) > 2) {
        gLastError = errInvalidParameter;
        return InvalidHandle;
    }
    std::string p = Native(path);
    struct stat st;
    // A failed stat is not reported here: the open below fails for its own reason and sets the
    // code. A folder is refused because POSIX would let it be opened for reading.
    if (stat(p.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            gLastError = errAccessDenied;
            return InvalidHandle;
        }
        if ((mode & 3) != 0 && IsReadOnly(st)) {
            gLastError = errAccessDenied;
            return InvalidHandle;
        }
    }
    // O_CLOEXEC keeps the descriptor from being inherited by a program started with exec.
    int fd = open(p.c_str(), access[mode & 3] | O_CLOEXEC);
    if (fd < 0) {
        Fail();
        return InvalidHandle;
    }
    return fd;
}

FileHandle FileCreate(const std::string& path) {
    if (Faults::OpenFails(path))
        return InvalidHandle;
    std::string p = Native(path);
    struct stat st;
    // This check must come before the open, since O_TRUNC would already have emptied a file that
    // root may write in spite of its mode. A name that does not exist fails lstat and goes on to
    // be created.
    if (lstat(p.c_str(), &st) == 0 && (S_ISDIR(st.st_mode) || IsReadOnly(st))) {
        gLastError = errAccessDenied;
        return InvalidHandle;
    }
    // Never write through a link that happens to stand at the destination.
    int fd = open(p.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        Fail();
        return InvalidHandle;
    }
    return fd;
}

FileHandle FileCreateNew(const std::string& path, bool ownerOnly) {
    if (Faults::OpenFails(path))
        return InvalidHandle;
    // O_EXCL makes the test and the creation one step, so two callers cannot both create the file.
    // A link at the name counts as existing, even a dangling one. The process umask may still take
    // bits from 0666.
    int fd = open(Native(path).c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  ownerOnly ? 0600 : 0666);
    if (fd < 0) {
        // A taken name gets errFileExists here, not the errAlreadyExists of MapErrno, which serves
        // folders.
        gLastError = errno == EEXIST ? uint32_t(errFileExists) : MapErrno(errno);
        return InvalidHandle;
    }
    return fd;
}

// Repeats until count bytes are in or the file ends, as one read may bring fewer. With 30 bytes
// left, asking for 100 gives 30, and the next call gives 0. An error gives -1 even if some bytes
// had arrived, and the file position has then moved.
int32_t FileRead(FileHandle h, void* buffer, int32_t count) {
    if (Faults::ReadFails(h))
        return -1;
    if (count < 0) {
        gLastError = errInvalidParameter;
        return -1;
    }
    size_t done = 0;
    while (done < size_t(count)) {
        ssize_t n = read(int(h), static_cast<char*>(buffer) + done, size_t(count) - done);
        // A signal interrupted the call before it moved any data, so it is simply repeated.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            Fail();
            return -1;
        }
        if (n == 0)
            break;
        done += size_t(n);
    }
    return int32_t(done);
}

int32_t FileWrite(FileHandle h, const void* buffer, int32_t count) {
    // Has to come before WritableCount, which hands a negative count back without setting an error
    // code.
    if (count < 0) {
        gLastError = errInvalidParameter;
        return -1;
    }
    // A hook may lower count here; the rest of the function then writes that part and returns its
    // size, as a disk filling up would.
    if ((count = Faults::WritableCount(h, count)) < 0)
        return -1;
    size_t done = 0;
    while (done < size_t(count)) {
        ssize_t n = write(int(h), static_cast<const char*>(buffer) + done, size_t(count) - done);
        if (n < 0 && errno == EINTR)
            continue;
        // After a partial write the bytes that went out are reported, not -1: if 70 of 100 were
        // written, the result is 70. Callers must compare it with what they asked for.
        if (n <= 0) {
            Fail();
            return done ? int32_t(done) : -1;
        }
        done += size_t(n);
    }
    return int32_t(done);
}

int64_t FileSeek(FileHandle h, int64_t offset, int origin) {
    static const int whence[3] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (origin < 0 || origin > 2) {
        gLastError = errInvalidParameter;
        return -1;
    }
    // The result is the new position counted from the start: offset -10 with origin 2 in a file of
    // 100 bytes gives 90. A target beyond the end is allowed and does not lengthen the file by
    // itself.
    off_t r = lseek(int(h), off_t(offset), whence[origin]);
    if (r < 0) {
        // With the origin checked above, EINVAL means a target before the start.
        gLastError = errno == EINVAL ? uint32_t(errNegativeSeek) : MapErrno(errno);
        return -1;
    }
    return int64_t(r);
}

bool FileTruncate(FileHandle h) {
    if (Faults::TruncateFails(h))
        return false;
    // The file ends where its position stands. If that is beyond the present end, the file grows
    // and the gap reads as zeros.
    off_t pos = lseek(int(h), 0, SEEK_CUR);
    if (pos < 0 || ftruncate(int(h), pos) != 0)
        return Fail();
    return true;
}

// Takes the size directly, so the file position stays where it was, even if that is now beyond the
// end.
bool FileSetEnd(FileHandle h, int64_t size) {
    if (size < 0) {
        gLastError = errNegativeSeek;
        return false;
    }
    return ftruncate(int(h), off_t(size)) == 0 || Fail();
}

bool FileFlush(FileHandle h) {
    return fsync(int(h)) == 0 || Fail();
}

bool FileClose(FileHandle h) {
    // Closing an invalid handle counts as success, so cleanup code need not test for it.
    if (h == InvalidHandle)
        return true;
    if (close(int(h)) != 0)
        return Fail();
    // The hook is asked after the real close, so an injected failure leaks no descriptor. The
    // handle is gone either way and must not be closed again.
    return !Faults::CloseFails(h);
}

uint32_t FileGetDate(FileHandle h) {
    struct stat st;
    if (fstat(int(h), &st) != 0) {
        Fail();
        return 0xFFFFFFFFu;
    }
    uint32_t dos = ToDos(st.st_mtime);
    // A date that does not fit gives the same value as a failed fstat, but without setting the
    // last error.
    return dos == 0 ? 0xFFFFFFFFu : dos;
}

bool FileSetDate(FileHandle h, uint32_t dosDateTime) {
    if (Faults::SetDateFails(h))
        return false;
    time_t utc;
    if (!FromDos(dosDateTime, utc)) {
        gLastError = errInvalidParameter;
        return false;
    }
    // The first entry is the access time, which UTIME_OMIT leaves alone; the second is the
    // modification time.
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = utc;
    times[1].tv_nsec = 0;
    return futimens(int(h), times) == 0 || Fail();
}

// The 64-bit result keeps -1 apart from real dates: from 2044 on the top bit of the DOS value is
// set, which would look negative in 32 bits. A failure here does not set the last error.
int64_t FileAge(const std::string& path) {
    struct stat st;
    if (stat(Native(path).c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return -1;
    uint32_t dos = ToDos(st.st_mtime);
    return dos == 0 ? -1 : int64_t(dos); // outside 1980..2107, as Windows answers
}

bool FileExists(const std::string& path) {
    struct stat st;
    // stat follows links, so a dangling link counts as missing and a link to a folder as a folder.
    // Whatever else is not a folder, such as a device, counts as a file.
    return stat(Native(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
    struct stat st;
    return stat(Native(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool DeleteFile(const std::string& path) {
    std::string p = Native(path);
    struct stat st;
    if (lstat(p.c_str(), &st) != 0)
        return Fail();
    // unlink asks for write permission on the folder, not on the file, so the read-only attribute
    // must be enforced here. A link is exempt, as its own mode does not protect it; its target is
    // not touched.
    if (S_ISDIR(st.st_mode) || (!S_ISLNK(st.st_mode) && IsReadOnly(st))) {
        gLastError = errAccessDenied;
        return false;
    }
    return unlink(p.c_str()) == 0 || Fail();
}

bool RenameFile(const std::string& from, const std::string& to) {
    // Replaces a file already standing at the new name in one step. Between two file systems it
    // fails with the general code 31 and copies nothing.
    return rename(Native(from).c_str(), Native(to).c_str()) == 0 || Fail();
}

bool CreateDir(const std::string& path) {
    // Makes the last folder of the path only: a missing parent is an error, and so is a name
    // already in use.
    return mkdir(Native(path).c_str(), 0777) == 0 || Fail();
}

bool RemoveDir(const std::string& path) {
    std::string p = Native(path);
    // With a trailing slash lstat would follow a link and miss it. The size test keeps the root
    // "/" from becoming empty.
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    struct stat st;
    if (lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        return unlink(p.c_str()) == 0 || Fail(); // the link goes, not what it points to
    return rmdir(p.c_str()) == 0 || Fail();
}

std::string GetCurrentDir() {
    char buf[4096];
    // Also empty when the path does not fit in the buffer.
    return getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

bool SetCurrentDir(const std::string& path) {
    // The current folder belongs to the whole process, so relative paths in other threads change
    // meaning too.
    return chdir(Native(path).c_str()) == 0 || Fail();
}

int32_t FileGetAttr(const std::string& path) {
    struct stat st;
    std::string p = Native(path);
    if (lstat(p.c_str(), &st) != 0) {
        Fail();
        return -1;
    }
    int32_t attr = 0;
    // A link is described as itself, without the archive and read-only bits. faDirectory is added
    // when it leads to a folder, so a dangling link shows faReparsePoint alone.
    if (S_ISLNK(st.st_mode)) {
        attr |= faReparsePoint;
        struct stat target;
        if (stat(p.c_str(), &target) == 0 && S_ISDIR(target.st_mode))
            attr |= faDirectory;
        return attr;
    }
    if (S_ISDIR(st.st_mode))
        attr |= faDirectory;
    else
        attr |= faArchive;
    if (IsReadOnly(st))
        attr |= faReadOnly;
    return attr;
}

bool FileSetAttr(const std::string& path, uint32_t attributes, bool unixMode) {
    if (Faults::SetAttrFails(path))
        return false;
    std::string p = Native(path);
    struct stat st;
    if (lstat(p.c_str(), &st) != 0)
        return Fail();
    // chmod follows links and would change the target, so a link is refused first.
    if (S_ISLNK(st.st_mode)) {
        gLastError = errAccessDenied;
        return false;
    }
    return chmod(p.c_str(), ModeFor(st.st_mode, attributes, unixMode)) == 0 || Fail();
}

bool FileSetAttr(FileHandle h, const std::string& path, uint32_t attributes, bool unixMode) {
    if (Faults::SetAttrFails(path))
        return false;
    // A stored Unix mode replaces the permissions whole: no need to read them.
    struct stat st;
    // ModeFor reads this field even when fstat is skipped, so it needs a value.
    st.st_mode = 0;
    if (!unixMode && fstat(int(h), &st) != 0)
        return Fail();
    // Works on the open file itself, whatever now stands at path; path serves just the fault hook.
    return fchmod(int(h), ModeFor(st.st_mode, attributes, unixMode)) == 0 || Fail();
}

namespace {

// How a folder component counts: one to walk into, one that stands for the
// folder it is in, or a parent, which a walk below a folder never takes.
enum class Component { Folder, Self, Parent };

// The n characters need not end in a NUL. An empty component, as between the separators of "a//b",
// counts as Self, while "..." is an ordinary folder name.
Component KindOf(const char* c, size_t n) {
    if (n == 0 || (n == 1 && c[0] == '.'))
        return Component::Self;
    if (n == 2 && c[0] == '.' && c[1] == '.')
        return Component::Parent;
    return Component::Folder;
}

FileId IdOf(const struct stat& st) {
    // Inode numbers repeat from one file system to another, so the device is part of the identity.
    return FileId{uint64_t(st.st_dev), uint64_t(st.st_ino)};
}

#ifdef O_PATH
constexpr int kFolderAccess = O_PATH; // needs no read permission on the folder
#else
constexpr int kFolderAccess = O_RDONLY;
#endif

// Opens the folder name in the folder at, never through a link.
int OpenFolderAt(int at, const char* name) {
    return openat(at, name, kFolderAccess | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// What stands at name in the folder at, when it cannot be opened as a folder.
WalkEnd Obstacle(int at, const char* name) {
    struct stat st;
    if (fstatat(at, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        Fail();
        return weFailed;
    }
    // A folder that stands here yet could not be opened is a failure, not an obstacle of another
    // kind.
    if (S_ISLNK(st.st_mode))
        return weLink;
    return S_ISDIR(st.st_mode) ? weFailed : weNotFolder;
}

} // namespace

// One open folder at a time, each opened relative to the one before: every
// step costs the length of its own component, and no link is followed.
FolderWalk WalkFolders(const std::string& base, const std::string& rel, bool create,
                       bool identify) {
    FolderWalk walk;
    if (base.size() + 1 + rel.size() >= PATH_MAX) {
        gLastError = errFilenameTooLong;
        return walk;
    }
    // The base folder is the caller's, so it may be reached through a link.
    const std::string from = base.empty() ? std::string("/") : Native(base);
    int fd = open(from.c_str(), kFolderAccess | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        Fail();
        return walk;
    }
    std::string name;
    size_t start = 0;
    walk.end = weFolder;
    // For "a\\b\\." the components are a, an empty one, b, an empty one and ".", so depth ends at
    // 2. An empty rel gives one empty component, and the walk stays at base with depth 0.
    while (start <= rel.size() && walk.end == weFolder) {
        size_t end = rel.find_first_of("\\/", start);
        if (end == std::string::npos)
            end = rel.size();
        const Component kind = KindOf(rel.data() + start, end - start);
        name.assign(rel, start, end - start);
        start = end + 1;
        if (kind == Component::Self)
            continue;
        // Refused when the walk gets there, so folders made for earlier components stay.
        if (kind == Component::Parent) {
            gLastError = errAccessDenied;
            walk.end = weFailed;
            break;
        }
        int next = OpenFolderAt(fd, name.c_str());
        bool made = false;
        // The open is tried again even if mkdirat failed, because another process may have made
        // the folder in the meantime. made stays false then, so that folder is not listed as
        // created here.
        if (next < 0 && errno == ENOENT && create) {
            made = mkdirat(fd, name.c_str(), 0777) == 0;
            next = OpenFolderAt(fd, name.c_str());
        }
        if (next < 0) {
            walk.end = errno == ENOENT ? weFailed : Obstacle(fd, name.c_str());
            Fail();
            break;
        }
        // The old folder can go once the next is open relative to it. fd holds one open folder
        // throughout, and the close after the loop serves the early exits too.
        close(fd);
        fd = next;
        ++walk.depth;
        struct stat st;
        if (made && fstat(fd, &st) == 0)
            walk.created.push_back(IdOf(st));
    }
    struct stat st;
    // The identity comes from the folder held open, so a rename during the walk cannot put another
    // in its place.
    if (walk.end == weFolder && identify) {
        if (fstat(fd, &st) == 0)
            walk.reached = IdOf(st);
        else
            walk.end = weFailed;
    }
    close(fd);
    return walk;
}

// Adds to out without clearing it, in the order the system gives, "." and ".." included.
bool ListFolder(const std::string& path, std::vector<DirEntry>& out) {
    std::string p = Native(path);
    DIR* dir = opendir(p.c_str());
    if (!dir)
        return Fail();
    if (p.empty() || p.back() != '/')
        p += '/';
    while (struct dirent* e = readdir(dir)) {
        struct stat st;
        DirEntry entry{e->d_name, false, false};
        // lstat describes the entry itself, so a link to a folder is a link and not a directory.
        // An entry that cannot be examined is still listed, with both flags false.
        if (lstat((p + e->d_name).c_str(), &st) == 0) {
            entry.isLink = S_ISLNK(st.st_mode);
            entry.isDirectory = S_ISDIR(st.st_mode);
        }
        out.push_back(entry);
    }
    closedir(dir);
    return true;
}

EntryKind GetEntryKind(const std::string& path) {
    std::string p = Native(path);
    // As in RemoveDir, a trailing slash would make lstat look past a link.
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    struct stat st;
    if (lstat(p.c_str(), &st) != 0) {
        Fail();
        return ekNone;
    }
    if (S_ISLNK(st.st_mode))
        return ekLink;
    return S_ISDIR(st.st_mode) ? ekFolder : ekFile;
}

bool RemoveLink(const std::string& path) {
    std::string p = Native(path);
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    struct stat st;
    if (lstat(p.c_str(), &st) != 0)
        return Fail();
    // Files and folders are refused, so a caller wrong about what stands here loses nothing.
    if (!S_ISLNK(st.st_mode)) {
        gLastError = errInvalidParameter;
        return false;
    }
    return unlink(p.c_str()) == 0 || Fail();
}

// A socket bound to a name in Linux's abstract namespace: no file to plant
// a link at, and the system drops the name with the last descriptor.
FileHandle AcquireLock(const std::string& name) {
    sockaddr_un address;
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // The name needs one byte more than its length: a leading NUL in sun_path marks the abstract
    // namespace.
    if (name.size() + 1 > sizeof address.sun_path) {
        gLastError = errInvalidParameter;
        return InvalidHandle;
    }
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        Fail();
        return InvalidHandle;
    }
    // The length must be exact, since each byte it covers is part of the name. With the whole
    // structure's size, trailing zeros would count too.
    socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
        // bind tests and claims the name in one step, so EADDRINUSE means another holder. The code
        // is saved before close, which may change errno.
        gLastError = errno == EADDRINUSE ? uint32_t(errAlreadyExists) : MapErrno(errno);
        close(fd);
        return InvalidHandle;
    }
    return fd;
}

void ReleaseLock(FileHandle lock) {
    if (lock != InvalidHandle)
        close(int(lock));
}

bool StandardErrorIsTerminal() {
    return isatty(2) != 0;
}

bool ConsoleIsItsOwn() {
    return false;
}

void ReleaseConsole() {}

std::string TempFolder() {
    const char* t = std::getenv("TMPDIR");
    // An empty TMPDIR is treated like an unset one.
    return (t && *t) ? std::string(t) : std::string("/tmp");
}

std::string ModuleFileName() {
    char buf[4096];
    // readlink adds no terminating NUL, so the string is built from the count. Without a Linux
    // /proc the result is empty.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

std::string OemToAnsi(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    // Bytes below 0x80 pass unchanged, others grow to two or three bytes. The result is UTF-8,
    // which is why Utf8ToAnsi can return its input as it is.
    for (unsigned char c : s)
        AppendUtf8(out, c < 0x80 ? c : kCodePage437[c - 0x80]);
    return out;
}

std::string Utf8ToAnsi(const std::string& s) {
    return s;
}

// Ignores case for A to Z alone; the user's locale plays no part. Bytes compare as unsigned, so
// those from 0x80 up sort after ASCII. When one text begins the other, the shorter comes first:
// "ab" is before "ABC".
int CompareTextLocale(const std::string& a, const std::string& b) {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        int x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z')
            x += 32;
        if (y >= 'A' && y <= 'Z')
            y += 32;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int DriveType(const std::string&) {
    return dkFixed;
}

std::string VolumeLabel(const std::string&) {
    return std::string();
}

CursorHandle ShowArrowCursor() {
    return 0;
}

void RestoreCursor(CursorHandle) {}

int MessageBox(void* owner, const std::string& text, const std::string& caption, uint32_t flags) {
    if (gMessageBoxHandler)
        return gMessageBoxHandler(owner, text, caption, flags);
    // With no handler nobody can answer, so the text goes to standard error and a question gets
    // the answer that refuses: cancel or no.
    std::fprintf(stderr, "%s%s%s\n", caption.c_str(), caption.empty() ? "" : ": ", text.c_str());
    switch (flags & 0x0F) {
    case mbOkCancel:
        return idCancel;
    case mbYesNo:
        return idNo;
    default:
        return idOk;
    }
}

void SetMessageBoxHandler(MessageBoxHandler handler) {
    // An empty handler brings back the output to standard error.
    gMessageBoxHandler = std::move(handler);
}

void PumpMessages() {
    if (gPumpHandler)
        gPumpHandler();
}

void SetMessagePumpHandler(std::function<void()> handler) {
    gPumpHandler = std::move(handler);
}

// Files are opened without following a link at their last name.
bool ReachedDirectly(FileHandle, const std::string&) {
    return true;
}

} // namespace Os

// The platform's part of the name rules (NameRules.h).
char PathDelimiter() {
    return '/';
}

bool IsPathDelimiter(char c) {
    // Accepts more than PathDelimiter produces, because paths come in with backslashes and may
    // carry a drive colon.
    return c == '\\' || c == ':' || c == '/';
}

bool SamePathText(const std::string& a, const std::string& b) {
    // Case counts, as it does in POSIX file names.
    return a == b;
}
