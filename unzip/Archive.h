// The archive the component has open: its stream (the file, or a window on
// it) and parts, its end record, its catalogue with the sorted view, and
// what tells whether it changed. The component owns one; reading and the
// run use it, and the component forgets it as a whole.
#pragma once

#include "unzip/BufferStream.h"
#include "unzip/ByteSource.h"
#include "unzip/EndCentral.h"
#include "unzip/SortedZip.h"

#include <cstdint>
#include <memory>
#include <string>

class TArchive {
public:
    // Every entry, in ByNone order; 0 before a read.
    int32_t Count() const { return Catalogue ? Catalogue->Count() : 0; }
    // Index of the sorted view; raises EListError "Index %d is out of range".
    TZipHeaderInfo& At(int32_t Index) const;
    void CheckIndex(int32_t Index) const;
    void FreeCatalogue();
    // What was read: the file, the catalogue, the end record, the rebuild
    // mark, the date and the window. Part count and names stay.
    void Forget();

    std::unique_ptr<TLFNFileStream> Stream; // open from opening to release
    TArchiveWindow Window;                  // where the archive lies in the file
    std::unique_ptr<TSortedZip> Catalogue;  // owns the entries, ByNone order
    TSortedZip* SortedView = nullptr;       // Catalogue itself, or SeparateView
    std::unique_ptr<TSortedZip> SeparateView;
    TEndCentral EndCentral;
    uint32_t Date = 0; // local DOS date/time of the file when its directory was read
    int32_t CurrentDisk = 0;
    int32_t DiskCount = 1;
    std::string BaseName; // of a multi-part set's parts
    bool Rebuilt = false; // the catalogue was rebuilt from local headers
};
