// Files that must not outlive the program when it is interrupted (Ctrl-C,
// Ctrl-Break, the terminal or console closing, a termination request): while
// a TRemoveOnInterrupt is alive, the interruption deletes its file before the
// program ends as it would have without one. POSIX: SIGINT, SIGTERM, SIGHUP
// and SIGPIPE (the reader of a pipe went away); Windows: the console's control
// events (the file must exist when the guard is made: it is known by its
// identity there).
#pragma once

#include <string>

class TRemoveOnInterrupt {
public:
    explicit TRemoveOnInterrupt(const std::string& path);
    ~TRemoveOnInterrupt();
    TRemoveOnInterrupt(const TRemoveOnInterrupt&) = delete;
    TRemoveOnInterrupt& operator=(const TRemoveOnInterrupt&) = delete;

private:
    int FSlot; // -1 when every slot was taken: the file is then only removed normally
};
