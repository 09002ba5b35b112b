// What qbunzip needs from the platform beyond the Os seam: the terminal,
// the interrupt keys, the system's error texts, binary standard output.
// One backend per platform (SystemPosix.cpp, SystemWin32.cpp).
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace System {

extern const char PathSeparator; // for paths shown to the user

bool IsTerminal(std::FILE* f);

// Turns off the echo of the terminal's input for its lifetime.
class NoEcho {
public:
    NoEcho();
    ~NoEcho();
    NoEcho(const NoEcho&) = delete;
    NoEcho& operator=(const NoEcho&) = delete;

private:
    struct Saved;
    std::unique_ptr<Saved> FSaved;
};

// The system's reason for an error code of Os::LastError() (Win32
// numbering), without a final full stop; empty for 0.
std::string ErrorText(uint32_t code);

// Why nothing can be created in an existing folder, where the system can
// tell without trying (POSIX: a read-only mount, no write permission);
// empty otherwise.
std::string WhyNotWritable(const std::string& folder);

// True when the file system that holds the folder has no room left.
bool DiskFull(const std::string& folder);

// From now on Ctrl-C (and SIGTERM, Ctrl-Break) only raise the flag that
// Interrupted() reads; a second one ends the program at once.
void CatchInterrupts();
bool Interrupted();

// Held while a question waits for its answer. A console read on Windows
// (Wine's above all) does not return for Ctrl-C, so there the key ends the
// program at once, through the handlers installed before (which remove
// their files); POSIX reads return with EINTR, and the flag is enough.
class AnswerWait {
public:
    AnswerWait();
    ~AnswerWait();
    AnswerWait(const AnswerWait&) = delete;
    AnswerWait& operator=(const AnswerWait&) = delete;
};

// Standard output carries bytes unchanged (no CR LF translation on Windows).
void BinaryStandardOutput();

} // namespace System

namespace System {

// Right after a failed write to standard output: its reader went away (a
// closed pipe).
bool OutputClosed();

// Why symbolic links are not made on this platform; empty where they are.
std::string WhyNoLinks();
// Makes the symbolic link path -> target; with replace, what stands at path
// (a file or a link, never followed) gives way to it. The system's reason
// when it fails, empty when it worked.
std::string MakeLink(const std::string& path, const std::string& target, bool replace);

} // namespace System
