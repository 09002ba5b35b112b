// The wrapped calls of the write guard. Lexical resolution is exact here:
// the reader never creates links, and the scratch folder holds none. A path
// relative to a folder descriptor, or a descriptor itself, is resolved
// through /proc/self/fd.
#include "WriteGuard.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Until Arm sets this, Check returns at once, so setup and cleanup may touch other folders while
// the guard is down.
bool gArmed = false;
// Holds the output of Normalized, so Inside can compare it directly with another normalized path.
// It is empty until Arm has been called.
std::string gFolder;

bool Inside(const std::string& Path) {
    std::string p = WriteGuard::Normalized(Path);
    // The slash after the prefix matters: with the folder /tmp/a, /tmp/a/x lies inside, but
    // /tmp/ab merely starts the same and does not. The size test comes first because the index
    // reads one character past the prefix.
    return p == gFolder || (p.size() > gFolder.size() &&
                            p.compare(0, gFolder.size(), gFolder) == 0 && p[gFolder.size()] == '/');
}

void Check(const char* Call, const char* Path) {
    if (!gArmed || Path == nullptr || Inside(Path))
        return;
    gArmed = false; // libFuzzer writes the crashing input next
    std::fprintf(stderr, "write guard: %s(\"%s\") lies outside %s\n", Call, Path, gFolder.c_str());
    std::abort();
}

// The path of an open descriptor, as the system keeps it.
std::string PathOf(int Fd) {
    char link[64], target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", Fd);
    // readlink adds no terminating NUL, so the string is built from the returned length. If it
    // fails, the made-up path lies outside the scratch folder, and the call is reported rather
    // than let through.
    ssize_t n = readlink(link, target, sizeof target - 1);
    return n > 0 ? std::string(target, size_t(n)) : std::string("/(unknown descriptor)");
}

// Checks a path given relative to a folder descriptor, as the *at calls take it.
void CheckAt(const char* Call, int Dir, const char* Path) {
    // Tested here as well as in Check, so that an unarmed guard does not look up the descriptor
    // and a null path is never joined to a string.
    if (!gArmed || Path == nullptr)
        return;
    // An absolute path ignores the descriptor, and AT_FDCWD means the working folder, which
    // Normalized puts in front itself.
    if (Path[0] == '/' || Dir == AT_FDCWD)
        Check(Call, Path);
    else
        Check(Call, (PathOf(Dir) + "/" + Path).c_str());
}

} // namespace

namespace WriteGuard {

void Arm(const std::string& Folder) {
    gFolder = Normalized(Folder);
    gArmed = true;
}

void Disarm() {
    gArmed = false;
}

// Works on the text alone, with a stack of components: /a/./b//../c pushes a and b, pops b at the
// "..", pushes c and gives /a/c. Nothing on the path has to exist.
std::string Normalized(const std::string& Path) {
    std::string full = Path;
    if (full.empty() || full[0] != '/') {
        char cwd[4096];
        full = std::string(getcwd(cwd, sizeof cwd) ? cwd : "") + "/" + full;
    }
    std::vector<std::string> parts;
    size_t start = 0;
    // start may equal the size, as after a trailing slash: substr then gives an empty part, which
    // is dropped, and start moves past the end.
    while (start <= full.size()) {
        size_t end = full.find('/', start);
        if (end == std::string::npos)
            end = full.size();
        std::string part = full.substr(start, end - start);
        if (part == "..") {
            // A ".." at the root stays at the root, as the system resolves it.
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string out;
    for (const std::string& part : parts)
        out += "/" + part;
    return out.empty() ? "/" : out;
}

} // namespace WriteGuard

// The wrappers: the linker sends the reader's calls here (--wrap), and
// __real_ names the C library's function.
extern "C" {
int __real_open(const char* path, int flags, ...);
int __real_mkdir(const char* path, mode_t mode);
int __real_rmdir(const char* path);
int __real_unlink(const char* path);
int __real_rename(const char* from, const char* to);
int __real_chmod(const char* path, mode_t mode);
int __real_openat(int dir, const char* path, int flags, ...);
int __real_mkdirat(int dir, const char* path, mode_t mode);
int __real_unlinkat(int dir, const char* path, int flags);
int __real_renameat(int fromDir, const char* from, int toDir, const char* to);
int __real_fchmodat(int dir, const char* path, mode_t mode, int flags);
int __real_fchmod(int fd, mode_t mode);

int __wrap_open(const char* path, int flags, ...) {
    mode_t mode = 0;
    // Without O_CREAT the caller may pass no mode, and reading a missing argument would be
    // undefined.
    if (flags & O_CREAT) {
        va_list args;
        va_start(args, flags);
        mode = mode_t(va_arg(args, int));
        va_end(args);
    }
    // A read-only open passes unchecked wherever it points, but O_CREAT or O_TRUNC changes files
    // even without write access and is checked.
    if (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC))
        Check("open", path);
    return __real_open(path, flags, mode);
}

int __wrap_mkdir(const char* path, mode_t mode) {
    // The check precedes the real call, so a forbidden change ends the process before it happens.
    Check("mkdir", path);
    return __real_mkdir(path, mode);
}

int __wrap_rmdir(const char* path) {
    Check("rmdir", path);
    return __real_rmdir(path);
}

int __wrap_unlink(const char* path) {
    Check("unlink", path);
    return __real_unlink(path);
}

int __wrap_rename(const char* from, const char* to) {
    // Both names count: a rename removes the first and creates or replaces the second.
    Check("rename", from);
    Check("rename", to);
    return __real_rename(from, to);
}

int __wrap_chmod(const char* path, mode_t mode) {
    Check("chmod", path);
    return __real_chmod(path, mode);
}

int __wrap_openat(int dir, const char* path, int flags, ...) {
    mode_t mode = 0;
    if (flags & O_CREAT) {
        va_list args;
        va_start(args, flags);
        mode = mode_t(va_arg(args, int));
        va_end(args);
    }
    if (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC))
        CheckAt("openat", dir, path);
    return __real_openat(dir, path, flags, mode);
}

int __wrap_mkdirat(int dir, const char* path, mode_t mode) {
    CheckAt("mkdirat", dir, path);
    return __real_mkdirat(dir, path, mode);
}

int __wrap_unlinkat(int dir, const char* path, int flags) {
    CheckAt("unlinkat", dir, path);
    return __real_unlinkat(dir, path, flags);
}

int __wrap_renameat(int fromDir, const char* from, int toDir, const char* to) {
    CheckAt("renameat", fromDir, from);
    CheckAt("renameat", toDir, to);
    return __real_renameat(fromDir, from, toDir, to);
}

int __wrap_fchmodat(int dir, const char* path, mode_t mode, int flags) {
    CheckAt("fchmodat", dir, path);
    return __real_fchmodat(dir, path, mode, flags);
}

int __wrap_fchmod(int fd, mode_t mode) {
    if (gArmed)
        Check("fchmod", PathOf(fd).c_str());
    return __real_fchmod(fd, mode);
}
}
