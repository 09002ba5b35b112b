/*
 * Deletes guarded files when a console control event ends the program. Each guard takes one of a
 * few slots, recording the path and the file's identity; the first guard installs the handler and
 * the last removes it. Windows runs the handler on a thread of its own, so gLock covers the slots,
 * the count and the thread handle.
 */
#include "base/Interrupt.h"

#include <windows.h>

namespace {

constexpr int kSlots = 4;
constexpr ULONG_PTR kLastHandleTried = 0x10000;

struct Slot {
    bool inUse = false;
    std::string path;
    BY_HANDLE_FILE_INFORMATION id{}; // volume and file index: which open handles are this file
};

CRITICAL_SECTION gLock;
Slot gSlots[kSlots];
int gActive = 0;
HANDLE gMainThread = nullptr;

bool SameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

bool Identify(const std::string& path, BY_HANDLE_FILE_INFORMATION& id) {
    HANDLE h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    bool ok = GetFileInformationByHandle(h, &id) != 0;
    CloseHandle(h);
    return ok;
}

// Windows deletes no file that is open without delete sharing, and the
// program's own reader holds the file open: with the main thread stopped,
// the handles to the file are closed first. The process ends right after.
void CloseHandlesTo(const BY_HANDLE_FILE_INFORMATION& id) {
    // Handle values are multiples of 4, so the process's possible handles are tried in turn up to
    // a fixed bound. The disk test skips pipes, consoles and unused values.
    for (ULONG_PTR value = 4; value < kLastHandleTried; value += 4) {
        HANDLE h = reinterpret_cast<HANDLE>(value);
        BY_HANDLE_FILE_INFORMATION info;
        if (GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info) &&
            SameFile(info, id))
            CloseHandle(h);
    }
}

BOOL WINAPI OnControl(DWORD) {
    // The lock comes before the suspension: a thread stopped inside a guard's constructor or
    // destructor would hold it forever, and this wait would not end.
    EnterCriticalSection(&gLock);
    if (gMainThread)
        SuspendThread(gMainThread);
    for (Slot& s : gSlots)
        if (s.inUse && !DeleteFileA(s.path.c_str())) {
            CloseHandlesTo(s.id);
            DeleteFileA(s.path.c_str());
        }
    LeaveCriticalSection(&gLock);
    return FALSE; // the default handler ends the process
}

// Made during static initialization, so guards must not be created by static objects of other
// source files, which may run earlier.
struct Init {
    Init() { InitializeCriticalSection(&gLock); }
} gInit;

} // namespace

TRemoveOnInterrupt::TRemoveOnInterrupt(const std::string& path) : FSlot(-1) {
    EnterCriticalSection(&gLock);
    for (int i = 0; i < kSlots && FSlot < 0; ++i)
        if (!gSlots[i].inUse)
            FSlot = i;
    if (FSlot >= 0) {
        Slot& s = gSlots[FSlot];
        s.path = path;
        // A file that cannot be opened here has no identity to match later, so the slot stays free
        // and the guard does nothing.
        s.inUse = Identify(path, s.id);
        if (!s.inUse) {
            FSlot = -1;
        } else if (gActive++ == 0) {
            // GetCurrentThread returns a pseudo handle that means whichever thread uses it.
            // Without a real duplicate the handler would suspend itself.
            DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(),
                            &gMainThread, THREAD_SUSPEND_RESUME, FALSE, 0);
            SetConsoleCtrlHandler(OnControl, TRUE);
        }
    }
    LeaveCriticalSection(&gLock);
}

TRemoveOnInterrupt::~TRemoveOnInterrupt() {
    if (FSlot < 0)
        return;
    EnterCriticalSection(&gLock);
    gSlots[FSlot].inUse = false;
    if (--gActive == 0) {
        SetConsoleCtrlHandler(OnControl, FALSE);
        CloseHandle(gMainThread);
        gMainThread = nullptr;
    }
    LeaveCriticalSection(&gLock);
}
