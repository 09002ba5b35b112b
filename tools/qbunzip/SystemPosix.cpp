/*
 * Implements the platform functions with POSIX calls. Folder names arrive with the program's
 * backslashes and pass through Native before a system call sees them. Interrupts travel through
 * one flag: the signal handler raises it and Interrupted() reads it, so the work stops where the
 * program next asks.
 */
#include "System.h"

#include "base/Os.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/statvfs.h>
#include <termios.h>
#include <unistd.h>

namespace System {

const char PathSeparator = '/';

bool IsTerminal(std::FILE* f) {
    return isatty(fileno(f)) != 0;
}

struct NoEcho::Saved {
    struct termios Mode;
};

// When standard input is no terminal, tcgetattr fails, FSaved stays empty and the destructor
// restores nothing.
NoEcho::NoEcho() {
    struct termios mode;
    if (tcgetattr(0, &mode) != 0)
        return;
    struct termios quiet = mode;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    // TCSAFLUSH also discards input typed but not yet read. The old mode is kept only once the
    // change has worked.
    if (tcsetattr(0, TCSAFLUSH, &quiet) == 0)
        FSaved.reset(new Saved{mode});
}

NoEcho::~NoEcho() {
    if (FSaved)
        tcsetattr(0, TCSAFLUSH, &FSaved->Mode);
}

// The seam keeps Win32 numbers; these are the ones it maps errno onto.
std::string ErrorText(uint32_t code) {
    switch (code) {
    case 0:
        return "";
    case Os::errFileNotFound:
        return std::strerror(ENOENT);
    case Os::errPathNotFound:
        return std::strerror(ENOTDIR);
    case Os::errTooManyOpenFiles:
        return std::strerror(EMFILE);
    case Os::errAccessDenied:
        return std::strerror(EACCES);
    case Os::errNotEnoughMemory:
        return std::strerror(ENOMEM);
    case Os::errDiskFull:
    case Os::errHandleDiskFull:
        return std::strerror(ENOSPC);
    case Os::errAlreadyExists:
    case Os::errFileExists:
        return std::strerror(EEXIST);
    case Os::errDirNotEmpty:
        return std::strerror(ENOTEMPTY);
    case Os::errFilenameTooLong:
        return std::strerror(ENAMETOOLONG);
    default:
        // A number without a case above reads as a general input/output error.
        return std::strerror(EIO);
    }
}

namespace {
std::string Native(std::string p) {
    for (char& c : p)
        if (c == '\\')
            c = '/';
    return p;
}
} // namespace

bool DiskFull(const std::string& folder) {
    struct statvfs s;
    // Less than 64 KiB counts as full: with 4096-byte fragments, 15 free ones (61440) are full and
    // 16 (65536) are not. A failed statvfs answers false.
    return statvfs(Native(folder).c_str(), &s) == 0 && uint64_t(s.f_bavail) * s.f_frsize < 65536;
}

std::string WhyNotWritable(const std::string& folder) {
    const std::string p = Native(folder);
    // Creating an entry in a folder needs both write and search permission.
    return access(p.c_str(), W_OK | X_OK) == 0 ? std::string() : std::strerror(errno);
}

namespace {
// The type that the language lets a signal handler write.
volatile std::sig_atomic_t gInterrupted = 0;

void OnSignal(int signal) {
    if (gInterrupted) { // the second one: the user means it
        std::signal(signal, SIG_DFL);
        // The signal is blocked while its handler runs, so the raised one ends the program when
        // the handler returns.
        std::raise(signal);
    }
    gInterrupted = 1;
}
} // namespace

// Without SA_RESTART, so that a question waiting for its answer returns.
void CatchInterrupts() {
    struct sigaction a = {};
    a.sa_handler = OnSignal;
    sigemptyset(&a.sa_mask);
    sigaction(SIGINT, &a, nullptr);
    sigaction(SIGTERM, &a, nullptr);
}

bool Interrupted() {
    return gInterrupted != 0;
}

AnswerWait::AnswerWait() = default;
AnswerWait::~AnswerWait() = default;

void BinaryStandardOutput() {
    // A write to a closed pipe then fails with EPIPE instead of ending the program. The bytes
    // themselves need no switch here.
    std::signal(SIGPIPE, SIG_IGN);
}

} // namespace System
