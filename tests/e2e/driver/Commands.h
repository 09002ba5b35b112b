// The harness steers the driver through lines on standard input, read on a
// thread of their own so that the watch loop never blocks.
#pragma once

#include <windows.h>

#include <deque>
#include <string>

namespace driver {

class CommandQueue {
public:
    CommandQueue();
    ~CommandQueue();
    CommandQueue(const CommandQueue&) = delete;
    CommandQueue& operator=(const CommandQueue&) = delete;

    void Start();
    bool Next(std::string& line); // false when nothing is waiting
    bool Ended();                 // standard input closed and everything taken

private:
    static DWORD WINAPI Reader(LPVOID self);
    void Push(const std::string& line);

    CRITICAL_SECTION lock_;
    std::deque<std::string> lines_;
    bool ended_ = false;
    HANDLE thread_ = nullptr;
};

} // namespace driver
