#include "base/Interrupt.h"

#include <csignal>
#include <cstring>
#include <unistd.h>

namespace {

constexpr int kSlots = 4;
constexpr size_t kPathMax = 4096;
// SIGPIPE too: a listing piped into a reader that stops early ("| head").
const int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
constexpr int kSignalCount = int(sizeof kSignals / sizeof kSignals[0]);

// Written before the slot is marked in use, read by the handler: only
// unlink, signal and raise run there, which may be called from a handler.
char gPaths[kSlots][kPathMax];
volatile sig_atomic_t gInUse[kSlots];
int gActive = 0;
struct sigaction gPrevious[kSignalCount];

void OnInterrupt(int signal) {
    for (int i = 0; i < kSlots; ++i)
        if (gInUse[i])
            unlink(gPaths[i]);
    std::signal(signal, SIG_DFL);
    raise(signal);
}

void Install() {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < kSignalCount; ++i) {
        sigaction(kSignals[i], nullptr, &gPrevious[i]);
        // A signal the program was started to ignore stays ignored.
        if (gPrevious[i].sa_handler != SIG_IGN)
            sigaction(kSignals[i], &action, nullptr);
    }
}

void Restore() {
    for (int i = 0; i < kSignalCount; ++i)
        sigaction(kSignals[i], &gPrevious[i], nullptr);
}

// The seam maps '\' to '/'; the handler cannot, so the path is stored mapped.
void StorePath(char* slot, const std::string& path) {
    size_t n = path.size() < kPathMax - 1 ? path.size() : kPathMax - 1;
    for (size_t i = 0; i < n; ++i)
        slot[i] = path[i] == '\\' ? '/' : path[i];
    slot[n] = '\0';
}

} // namespace

TRemoveOnInterrupt::TRemoveOnInterrupt(const std::string& path) : FSlot(-1) {
    if (path.size() >= kPathMax)
        return;
    for (int i = 0; i < kSlots && FSlot < 0; ++i)
        if (!gInUse[i])
            FSlot = i;
    if (FSlot < 0)
        return;
    StorePath(gPaths[FSlot], path);
    gInUse[FSlot] = 1;
    if (gActive++ == 0)
        Install();
}

TRemoveOnInterrupt::~TRemoveOnInterrupt() {
    if (FSlot < 0)
        return;
    gInUse[FSlot] = 0;
    if (--gActive == 0)
        Restore();
}
