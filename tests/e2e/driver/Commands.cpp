/*
 * Turns standard input into a queue of lines: a reader thread cuts the byte stream at newlines and
 * pushes each line, and the consumer polls without waiting for input. One lock guards both the
 * queue and the end flag, which the two threads share.
 */
#include "driver/Commands.h"

namespace driver {

CommandQueue::CommandQueue() {
    InitializeCriticalSection(&lock_);
}

CommandQueue::~CommandQueue() {
    // The reader may still be blocked in ReadFile; the process ends anyway.
    if (thread_)
        CloseHandle(thread_);
    DeleteCriticalSection(&lock_);
}

void CommandQueue::Start() {
    thread_ = CreateThread(nullptr, 0, &Reader, this, 0, nullptr);
}

bool CommandQueue::Next(std::string& line) {
    EnterCriticalSection(&lock_);
    bool any = !lines_.empty();
    if (any) {
        line = lines_.front();
        lines_.pop_front();
    }
    LeaveCriticalSection(&lock_);
    return any;
}

bool CommandQueue::Ended() {
    EnterCriticalSection(&lock_);
    // The end counts only once the queue is drained, so commands sent just before the input closed
    // are still handed out.
    bool ended = ended_ && lines_.empty();
    LeaveCriticalSection(&lock_);
    return ended;
}

void CommandQueue::Push(const std::string& line) {
    EnterCriticalSection(&lock_);
    lines_.push_back(line);
    LeaveCriticalSection(&lock_);
}

DWORD WINAPI CommandQueue::Reader(LPVOID param) {
    auto* self = static_cast<CommandQueue*>(param);
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    std::string pending;
    char buf[512];
    DWORD got = 0;
    while (ReadFile(in, buf, sizeof buf, &got, nullptr) && got > 0) {
        pending.append(buf, got);
        size_t end;
        // A read may hold several lines or stop inside one: "st" followed by "ate\nok\n" yields
        // "state" and "ok".
        while ((end = pending.find('\n')) != std::string::npos) {
            std::string line = pending.substr(0, end);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            self->Push(line);
            pending.erase(0, end + 1);
        }
    }
    EnterCriticalSection(&self->lock_);
    self->ended_ = true;
    LeaveCriticalSection(&self->lock_);
    return 0;
}

} // namespace driver
