#include "TempFile.h"

#include "base/Os.h"

TTempFile::~TTempFile() {
    if (!FKeep)
        Os::DeleteFile(FPath); // nothing to report: it may never have been created
}

std::string TTempFile::FreeName(const std::string& base, const std::string& suffix) {
    std::string name = base + suffix;
    for (int n = 1; Os::FileExists(name) || Os::DirectoryExists(name); ++n)
        name = base + "." + std::to_string(n) + suffix;
    return name;
}
