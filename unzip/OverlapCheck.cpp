// Refusing members whose data overlap: many local headers that reach one
// compressed stream would unpack it once each (a bomb of overlapping members).
#include "unzip/UnZipper.h"

#include "base/Format.h"
#include "unzip/Percent.h"
#include "unzip/ZipFormat.h"

#include <algorithm>
#include <vector>

namespace {

// The bytes a member occupies on its starting part: its local header, then
// its data (with the encryption header). The data descriptor is left out.
struct TMemberSpan {
    uint32_t Disk;
    int64_t From, To;
    int32_t Index;
};

bool StartsFirst(const TMemberSpan& a, const TMemberSpan& b) {
    return a.Disk != b.Disk ? a.Disk < b.Disk : a.From < b.From;
}

// Adds each span's local name and extra length (from LocalHeaderOf its
// offset), reading the headers in one pass in offset order.
template <class Headers>
void AddLocalNames(std::vector<TMemberSpan>& Spans, Headers LocalHeaderOf) {
    std::vector<size_t> order(Spans.size());
    for (size_t k = 0; k < order.size(); ++k)
        order[k] = k;
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return Spans[a].From < Spans[b].From; });
    for (size_t k : order) {
        const TLocalHeader h = LocalHeaderOf(Spans[k].From);
        Spans[k].To = ClampedSum(Spans[k].To, h.Length() - ZipFormat::LocalHeaderSize);
    }
}

} // namespace

TLocalHeader TUnZipper::LocalHeaderOf(int64_t Offset) {
    if (Offset < 0)
        return ParseLocalHeader(Offset, nullptr, 0);
    // Headers are visited in offset order: a short way forward is read over,
    // which keeps the buffered bytes that usually hold the next header.
    const int64_t gap = Offset - FArchiveStream->Position();
    if (gap >= 0 && gap <= BufferSize) {
        SkipArchiveBytes(gap);
        return ReadLocalHeaderHere(*FArchiveStream, Offset);
    }
    return ReadLocalHeaderAt(*FArchiveStream, Offset);
}

// Checks the chosen members before any is written. In a single-file archive
// the spans use the local headers' name and extra lengths, as the extraction
// does. The parts of a multi-part archive are not opened ahead of the run:
// there the spans count the fixed 30 bytes of a local header only, which
// still finds every member that starts inside another one's data.
void TUnZipper::RefuseOverlappingMembers() {
    const bool singleFile = FEndCentral.DiskNumber() == 0;
    std::vector<TMemberSpan> spans;
    for (int32_t i = 0; i < Count(); ++i) {
        const TZipHeaderInfo& e = *FSortedView->Entry(i);
        if (!e.Chosen || e.FileName().empty())
            continue;
        const int64_t from = e.RelativeOffset64();
        const int64_t data = std::max<int64_t>(e.CompressedSize64(), 0);
        spans.push_back({e.DiskNumberStart32(), from,
                         ClampedSum(ClampedSum(from, ZipFormat::LocalHeaderSize), data), i});
    }
    if (singleFile)
        AddLocalNames(spans, [this](int64_t Offset) { return LocalHeaderOf(Offset); });
    std::sort(spans.begin(), spans.end(), StartsFirst);
    size_t reach = 0; // the span reaching furthest on the current part
    for (size_t k = 1; k < spans.size(); ++k) {
        if (spans[k].Disk != spans[reach].Disk) {
            reach = k;
            continue;
        }
        if (spans[k].From < spans[reach].To) {
            const TZipHeaderInfo& a = *FSortedView->Entry(spans[k].Index);
            const TZipHeaderInfo& b = *FSortedView->Entry(spans[reach].Index);
            throw EOverlappingMembers(
                Format(ZipText::OverlappingMembers,
                       {a.Directory() + a.FileName(), b.Directory() + b.FileName()}));
        }
        if (spans[k].To > spans[reach].To)
            reach = k;
    }
}
