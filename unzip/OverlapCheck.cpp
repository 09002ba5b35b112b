// Refusing members whose data overlap: many local headers that reach one
// compressed stream would unpack it once each (a bomb of overlapping members).
#include "unzip/UnZipper.h"

#include "base/Format.h"
#include "base/Os.h"
#include "base/OwnedFile.h"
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
    const int64_t gap = Offset - FArchive.Stream->Position();
    if (gap >= 0 && gap <= BufferSize) {
        SkipArchiveBytes(gap);
        return ReadLocalHeaderHere(*FArchive.Stream, Offset);
    }
    return ReadLocalHeaderAt(*FArchive.Stream, Offset);
}

// The size of a split part as extraction reads it (to its end), or -1 when
// it cannot be known ahead without asking for a disk (removable media), lies
// beyond the last part, or cannot be opened: a span does not reach past it.
int64_t TUnZipper::SplitPartSize(uint32_t Disk) {
    if (FPartMode != pmSplitFiles || int64_t(Disk) + 1 > FArchive.DiskCount)
        return -1;
    const int32_t n = int32_t(Disk) + 1;
    std::string& name = FRun.PartNames[n];
    name = SplitPartName(n);
    Os::OwnedFile part(Os::FileOpen(name, Os::fmShareDenyNone));
    return part.IsOpen() ? Os::FileSeek(part.Get(), 0, 2) : -1;
}

// Checks the chosen members before any is written, on the spans extraction
// reads. In a single-file archive every member is read from the one file,
// whatever disk number its record states, and the spans use the local
// headers' name and extra lengths. The parts of a multi-part archive are not
// read ahead of the run: there the spans count the fixed 30 bytes of a local
// header only; a member's data that runs over the end of its part goes on at
// the start of the next (as extraction reads it), so split parts are taken
// as one stream, their sizes asked of the system as the reach passes them.
void TUnZipper::RefuseOverlappingMembers() {
    const bool singleFile = FArchive.EndCentral.DiskNumber() == 0;
    std::vector<TMemberSpan> spans;
    for (int32_t i = 0; i < Count(); ++i) {
        const TZipHeaderInfo& e = *FArchive.SortedView->Entry(i);
        if (!e.Chosen || e.FileName().empty())
            continue;
        const int64_t from = e.RelativeOffset64();
        const int64_t data = std::max<int64_t>(e.CompressedSize64(), 0);
        spans.push_back({singleFile ? 0u : e.DiskNumberStart32(), from,
                         ClampedSum(ClampedSum(from, ZipFormat::LocalHeaderSize), data), i});
    }
    if (spans.empty())
        return;
    if (singleFile)
        AddLocalNames(spans, [this](int64_t Offset) { return LocalHeaderOf(Offset); });
    std::sort(spans.begin(), spans.end(), StartsFirst);
    // The span reaching furthest so far: it ends reachEnd bytes after the
    // start of part reachDisk (further than that part's size while it runs on).
    size_t reach = 0;
    uint32_t reachDisk = spans[0].Disk;
    int64_t reachEnd = spans[0].To;
    for (size_t k = 1; k < spans.size(); ++k) {
        const TMemberSpan& s = spans[k];
        while (reachDisk < s.Disk && reachEnd > 0) {
            const int64_t size = SplitPartSize(reachDisk);
            if (size < 0 || reachEnd <= size) {
                reachEnd = 0; // ends in this part, or cannot be followed past it
            } else {
                reachEnd -= size;
                ++reachDisk;
            }
        }
        if (reachDisk < s.Disk) {
            reachDisk = s.Disk;
            reachEnd = 0;
        }
        if (s.From < reachEnd) {
            const TZipHeaderInfo& a = *FArchive.SortedView->Entry(s.Index);
            const TZipHeaderInfo& b = *FArchive.SortedView->Entry(spans[reach].Index);
            throw EOverlappingMembers(
                Format(ZipText::OverlappingMembers,
                       {a.Directory() + a.FileName(), b.Directory() + b.FileName()}));
        }
        if (s.To > reachEnd) {
            reach = k;
            reachEnd = s.To;
        }
    }
}
