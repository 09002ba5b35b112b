/*
 * Finds a free name by trying to create each candidate, so no gap opens between a check and the
 * creation. For "out" and ".tmp" the order is "out.tmp", "out.1.tmp", "out.2.tmp". The file is
 * closed again before its name is returned.
 */
#include "base/FreeFile.h"

#include "base/Os.h"
#include "base/Streams.h"

std::string CreateFreeFile(const std::string& base, const std::string& suffix, bool ownerOnly) {
    for (int n = 0;; ++n) {
        std::string name = base + (n ? "." + std::to_string(n) : "") + suffix;
        Os::FileHandle h = Os::FileCreateNew(name, ownerOnly);
        if (h != Os::InvalidHandle) {
            Os::FileClose(h);
            return name;
        }
        // Read at once: raising an exception may change the system's last error.
        const uint32_t error = Os::LastError();
        // A folder at the name counts as taken, whichever error the system gave for it.
        const bool taken = error == Os::errFileExists || error == Os::errAlreadyExists ||
                           Os::DirectoryExists(name);
        if (!taken || n >= 999)
            TFileStream(name, fmCreateNew); // raises the error that names the file
    }
}

std::string CreateFreeFolder(const std::string& base, const std::string& suffix) {
    for (int n = 0; n < 1000; ++n) {
        std::string name = base + (n ? "." + std::to_string(n) : "") + suffix;
        if (Os::CreateDir(name))
            return name;
        const uint32_t error = Os::LastError();
        // Nothing at the name means the failure had another cause. The saved error is put back
        // because the lookup may have replaced it.
        if (Os::GetEntryKind(name) == Os::ekNone) {
            Os::SetLastError(error);
            return "";
        }
    }
    return "";
}
