// TSortedZip: the catalogue's comparisons, one per sort mode.
#include "unzip/SortedZip.h"

#include "base/DateTime.h"
#include "base/Exception.h"
#include "base/Strings.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

const TZipHeaderInfo& AsEntry(const TPersistent* Item) {
    return *static_cast<const TZipHeaderInfo*>(Item);
}

// A header date that is no calendar date (30 February) sorts as 0.
TDateTime EntryDate(const TZipHeaderInfo& Entry) {
    try {
        return FileDateToDateTime(Entry.ModDateTime);
    } catch (const EConvertError&) {
        return 0;
    }
}

// The sizes compare by the signed 32-bit difference of their low halves.
int LargerFirst(int64_t ItemSize, int64_t TargetSize) {
    int32_t d = int32_t(uint32_t(uint64_t(TargetSize)) - uint32_t(uint64_t(ItemSize)));
    return d > 0 ? 1 : -1;
}

template <typename T> int Sign(T a, T b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

int ByPosition(const TZipHeaderInfo& Item, const TZipHeaderInfo& Target) {
    return Sign(EntryPlace(Item), EntryPlace(Target));
}

std::string FullPath(const TZipHeaderInfo& Entry) {
    return Entry.Directory() + Entry.FileName();
}

// Compressed * 100 / Uncompressed for Compressed < Uncompressed, rounded to
// the nearest integer with halves to even. Sizes far beyond any real file
// (Zip64 values of a damaged header) are scaled down so the product fits.
int32_t RoundedPercent(uint64_t Compressed, uint64_t Uncompressed) {
    while (Compressed > std::numeric_limits<uint64_t>::max() / 200) {
        Compressed >>= 1;
        Uncompressed >>= 1;
    }
    uint64_t n = Compressed * 100, q = n / Uncompressed, r = n % Uncompressed;
    uint64_t rest = Uncompressed - r;
    if (r > rest || (r == rest && (q & 1) != 0))
        ++q;
    return int32_t(q > 100 ? 100 : q);
}

} // namespace

std::pair<uint32_t, int64_t> EntryPlace(const TZipHeaderInfo& Entry) {
    return {Entry.DiskNumberStart32(), Entry.RelativeOffset64()};
}

int32_t CompressionRate(const TZipHeaderInfo& Entry) {
    uint64_t uncompressed = uint64_t(Entry.UncompressedSize64());
    uint64_t compressed = uint64_t(Entry.CompressedSize64());
    if (uncompressed == 0)
        return 0;
    if (compressed >= uncompressed)
        return 100;
    return RoundedPercent(compressed, uncompressed);
}

int32_t TSortedZip::Add(TPersistent* Item) {
    TSortedObjectList::Add(Item);
    if (AsEntry(Item).HasZip64Info())
        HasZip64 = true;
    return 0;
}

void TSortedZip::AddAll(const std::vector<TPersistent*>& Items) {
    TSortedObjectList::AddAll(Items);
    for (const TPersistent* item : Items)
        if (AsEntry(item).HasZip64Info())
            HasZip64 = true;
}

// The difference of two low halves has the sign of their order on an arc
// of the 2^32 circle shorter than 2^31: consistent when the widest gap
// between neighbouring low halves, around the circle, is wider than 2^31.
bool TSortedZip::ConsistentOrder(const std::vector<TPersistent*>& Items) const {
    if (SortMode != ByCompressedSize && SortMode != ByUnCompressedSize)
        return true;
    if (Items.empty())
        return true;
    std::vector<uint32_t> lows;
    lows.reserve(Items.size());
    for (const TPersistent* item : Items) {
        const TZipHeaderInfo& e = AsEntry(item);
        int64_t size = SortMode == ByCompressedSize ? e.CompressedSize64() : e.UncompressedSize64();
        lows.push_back(uint32_t(uint64_t(size)));
    }
    std::sort(lows.begin(), lows.end());
    uint64_t widest = (uint64_t(1) << 32) - (uint64_t(lows.back()) - lows.front());
    for (size_t i = 1; i < lows.size(); ++i)
        widest = std::max<uint64_t>(widest, lows[i] - lows[i - 1]);
    return widest > (uint64_t(1) << 31);
}

// Negative places Item before Target. The modes whose ties never give 0 put a
// new entry after the equal ones already in the list.
int TSortedZip::Compare(const TPersistent* Item, const TPersistent* Target) const {
    const TZipHeaderInfo& a = AsEntry(Item);
    const TZipHeaderInfo& b = AsEntry(Target);
    switch (SortMode) {
    case ByName:
        return CompareText(FullPath(a), FullPath(b));
    case ByFileName:
        return CompareText(a.FileName(), b.FileName());
    case ByDirectoryName:
        return CompareText(a.Directory(), b.Directory());
    case ByDate:
        return EntryDate(b) > EntryDate(a) ? 1 : -1;
    case ByCompressedSize:
        return LargerFirst(a.CompressedSize64(), b.CompressedSize64());
    case ByUnCompressedSize:
        return LargerFirst(a.UncompressedSize64(), b.UncompressedSize64());
    case ByRate:
        return CompressionRate(b) - CompressionRate(a);
    case ByNone:
        break;
    }
    return ByPosition(a, b);
}
