// A private folder in the system's temporary folder for -t and -p, which
// decode members into files there; removed with everything in it (links
// removed, never followed) when the object goes.
#pragma once

#include <string>

class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& Path() const { return FPath; }

private:
    std::string FPath;
};
