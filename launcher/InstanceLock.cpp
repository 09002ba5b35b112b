#include "launcher/InstanceLock.h"

#include "base/Exception.h"
#include "base/Format.h"
#include "base/Strings.h"

namespace {

// What tells the folder from every other: its identity on its volume where
// the system gives it, the same for every spelling of it (another letter
// case, a drive alias, an 8.3 short name, a link to it), so that two players
// given the folder by two names still take two slots; else its name in upper
// case.
std::string FolderKey(const std::string& Folder) {
    const Os::FolderWalk walk = Os::WalkFolders(Folder, "", false);
    if (walk.end != Os::weFolder)
        return UpperCase(Folder);
    const Os::FileId& id = walk.reached;
    return Format("*%8.8x%8.8x:%8.8x%8.8x",
                  {unsigned(id.volume >> 32), unsigned(id.volume & 0xFFFFFFFFu),
                   unsigned(id.index >> 32), unsigned(id.index & 0xFFFFFFFFu)});
}

// FNV-1a over the folder's key: a lock name of fixed length for a path of
// any length and any characters.
uint64_t FolderHash(const std::string& Folder) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : FolderKey(Folder)) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

} // namespace

std::string InstanceLockName(const std::string& TempFolder, int32_t Slot) {
    uint64_t h = FolderHash(TempFolder);
    return Format("Quirebook-%8.8x%8.8x-%d", {unsigned(h >> 32), unsigned(h & 0xFFFFFFFFu), Slot});
}

void TInstanceLock::Acquire(const std::string& TempFolder) {
    if (FSlot != 0)
        return;
    for (int32_t slot = 1; slot <= MaxSlots; ++slot) {
        Os::FileHandle lock = Os::AcquireLock(InstanceLockName(TempFolder, slot));
        if (lock != Os::InvalidHandle) {
            FLock = lock;
            FSlot = slot;
            return;
        }
        if (Os::LastError() != Os::errAlreadyExists)
            break;
    }
    throw Exception("No free name for the book in \"" + TempFolder + "\"");
}

void TInstanceLock::Release() {
    Os::ReleaseLock(FLock);
    FLock = Os::InvalidHandle;
    FSlot = 0;
}

std::string TInstanceLock::Suffix() const {
    return FSlot > 1 ? Format("-%d", {FSlot}) : std::string();
}
