// The catalogue: catalogue entries kept in the order of a sort mode.
#pragma once

#include "unzip/ObjectLists.h"
#include "unzip/ZipHeaderInfo.h"
#include "unzip/ZipTypes.h"

#include <utility>
#include <vector>

class TSortedZip : public TSortedObjectList {
public:
    explicit TSortedZip(TDuplicatePolicy Policy, TZipSortMode Mode = ByNone)
        : TSortedObjectList(Policy), SortMode(Mode) {}
    const char* ClassName() const override { return "TSortedZip"; }

    int32_t Add(TPersistent* Item) override; // sorted; sets HasZip64 for a Zip64 entry
    void AddAll(const std::vector<TPersistent*>& Items) override; // ... as Add on each
    TZipHeaderInfo* Entry(int32_t Index) const {
        return static_cast<TZipHeaderInfo*>(Items(Index));
    }

    TZipSortMode SortMode;
    bool HasZip64 = false;

protected:
    int Compare(const TPersistent* Item, const TPersistent* Target) const override;
    // The size modes compare low halves by their signed 32-bit difference,
    // which orders only sizes whose low halves lie on an arc shorter than 2^31.
    bool ConsistentOrder(const std::vector<TPersistent*>& Items) const override;
};

// Where an entry's local header lies: starting disk, then offset. The
// catalogue orders its entries by it and holds one entry per place.
std::pair<uint32_t, int64_t> EntryPlace(const TZipHeaderInfo& Entry);

// Compressed size as a percentage of the uncompressed size, halves to even, at most 100.
int32_t CompressionRate(const TZipHeaderInfo& Entry);
