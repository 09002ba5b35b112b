// Which running player owns which temporary names. Every player takes the
// first free slot of its temporary folder and holds it for the life of its
// window: slot 1 keeps the plain names (offline0.zip, offline3\), a later
// player beside it gets slot 2 (offline0-2.zip, offline3-2\) and so on, so
// that two books open at once never share, empty or remove each other's
// files. The slot is a lock of the system, not a guess from what is on disk:
// a player that crashed frees its slot with its process. The slots belong to
// the folder itself, not to the name it was given by: a second player that
// reaches the same folder by another spelling takes the next slot.
//
// Error policy: Acquire raises Exception when no slot can be had.
#pragma once

#include "base/Os.h"

#include <cstdint>
#include <string>

class TInstanceLock {
public:
    static constexpr int32_t MaxSlots = 99;

    TInstanceLock() = default;
    ~TInstanceLock() { Release(); }
    TInstanceLock(const TInstanceLock&) = delete;
    TInstanceLock& operator=(const TInstanceLock&) = delete;

    // Takes the first free slot for TempFolder; keeps the slot already held.
    void Acquire(const std::string& TempFolder);
    void Release();
    // 0 while none is held.
    int32_t Slot() const { return FSlot; }
    // What the slot adds to the temporary names: "" for slot 1, "-N" beyond.
    std::string Suffix() const;

private:
    Os::FileHandle FLock = Os::InvalidHandle;
    int32_t FSlot = 0;
};

// The lock's name for a slot of a temporary folder: the same for every
// spelling of one folder (its identity on its volume where the system gives
// it, else its name with the letter case ignored).
std::string InstanceLockName(const std::string& TempFolder, int32_t Slot);
