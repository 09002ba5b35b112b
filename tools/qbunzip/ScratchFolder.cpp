#include "ScratchFolder.h"

#include "base/Exception.h"
#include "base/Os.h"

#include <random>
#include <vector>

namespace {

// A loop, not recursion: a stored name may nest tens of thousands of folders.
void RemoveTree(const std::string& root) {
    std::vector<std::string> pending{root}, folders;
    while (!pending.empty()) {
        const std::string folder = pending.back();
        pending.pop_back();
        folders.push_back(folder);
        std::vector<Os::DirEntry> entries;
        if (!Os::ListFolder(folder, entries))
            continue;
        for (const Os::DirEntry& d : entries) {
            if (d.name == "." || d.name == "..")
                continue;
            const std::string path = folder + "\\" + d.name;
            if (d.isDirectory && !d.isLink)
                pending.push_back(path);
            else if (d.isDirectory)
                Os::RemoveDir(path);
            else
                Os::DeleteFile(path);
        }
    }
    for (auto it = folders.rbegin(); it != folders.rend(); ++it)
        Os::RemoveDir(*it);
}

} // namespace

// A new folder of a random name: creating it fails when the name is taken,
// so nobody else's folder is ever used.
ScratchFolder::ScratchFolder() {
    std::random_device seed;
    std::mt19937_64 random(uint64_t(seed()) << 32 | seed());
    std::string base = Os::TempFolder();
    if (!base.empty() && (base.back() == '\\' || base.back() == '/'))
        base.pop_back();
    for (int attempt = 0; attempt < 20; ++attempt) {
        std::string name = base + "\\qbunzip-" + std::to_string(random() % 1000000000000ULL);
        if (Os::CreateDir(name)) {
            // Decoded members are for this user's eyes only (POSIX: mode 0700).
            Os::FileSetAttr(name, 0x41C00000u | Os::faDirectory, true);
            FPath = name;
            return;
        }
    }
    throw Exception("cannot create a temporary folder in " + base);
}

ScratchFolder::~ScratchFolder() {
    RemoveTree(FPath);
}
