// A file that must not outlive a failure: deleted when the guard goes, unless
// the work succeeded and Keep() was called. Whoever writes it must close it
// before the guard goes (Windows deletes no open file).
#pragma once

#include <memory>
#include <string>

class TTempFile {
public:
    explicit TTempFile(std::string path) : FPath(std::move(path)) {}
    ~TTempFile();
    TTempFile(const TTempFile&) = delete;
    TTempFile& operator=(const TTempFile&) = delete;
    const std::string& Path() const { return FPath; }
    void Keep() { FKeep = true; }

    // Creates the first free name of the form base + suffix, base + ".1" +
    // suffix, ... exclusively (CreateFreeFile) and guards it.
    static std::unique_ptr<TTempFile> CreateFree(const std::string& base,
                                                 const std::string& suffix);

private:
    std::string FPath;
    bool FKeep = false;
};
