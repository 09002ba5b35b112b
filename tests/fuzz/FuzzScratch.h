// The fuzz target's scratch folder: one per process under the system's
// temporary folder, holding the input as an archive and the destination
// folder. It is emptied before every input and removed when the process ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class FuzzScratch {
public:
    // The scratch folder of this process, created on first use.
    static FuzzScratch& Instance();

    const std::string& Root() const { return FRoot; }
    const std::string& Archive() const { return FArchive; } // Root/in.zip
    const std::string& Dest() const { return FDest; }       // Root/out

    // Empties the folder and writes the input as the archive, so that every
    // crash reproduces from the file libFuzzer saves.
    void Prepare(const uint8_t* Data, size_t Size);
    // Removes the destination folder with everything in it.
    void ClearDest();
    // Aborts when the folder holds anything but the archive, unchanged, and
    // the destination folder.
    void CheckUntouched(const uint8_t* Data, size_t Size) const;

private:
    FuzzScratch();
    ~FuzzScratch();
    std::string FRoot, FArchive, FDest;
};
