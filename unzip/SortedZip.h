// The catalogue: catalogue entries kept in the order of a sort mode.
#pragma once

#include "unzip/ObjectLists.h"
#include "unzip/ZipHeaderInfo.h"
#include "unzip/ZipTypes.h"

class TSortedZip : public TSortedObjectList {
public:
    explicit TSortedZip(TDuplicatePolicy Policy, TZipSortMode Mode = ByNone)
        : TSortedObjectList(Policy), SortMode(Mode) {}
    const char* ClassName() const override { return "TSortedZip"; }

    int32_t Add(TPersistent* Item) override; // sorted; sets HasZip64 for a Zip64 entry
    TZipHeaderInfo* Entry(int32_t Index) const { return static_cast<TZipHeaderInfo*>(Items(Index)); }

    TZipSortMode SortMode;
    bool HasZip64 = false;

protected:
    int Compare(const TPersistent* Item, const TPersistent* Target) const override;
};

// Compressed size as a percentage of the uncompressed size, halves to even, at most 100.
int32_t CompressionRate(const TZipHeaderInfo& Entry);
