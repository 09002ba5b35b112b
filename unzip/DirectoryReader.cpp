// Opening an archive: finding the end record, reading the central directory
// into the catalogue, and rebuilding the catalogue from the local headers
// when the directory cannot be read.
#include "unzip/UnZipper.h"

#include "base/Os.h"
#include "base/Strings.h"
#include "unzip/Percent.h"

#include <set>
#include <utility>
#include <vector>

namespace {

// Loads the comment of the record just read from the stream, which stands at
// the record's extra field. The record's CentralOffset would not do: a record
// completed from the next part began in the part before.
void LoadCommentHere(TZipHeaderInfo& entry, TStream* s) {
    int64_t saved = s->Position();
    s->Seek(entry.CentralExtraLength, soCurrent);
    entry.SetLoadedComment(ReadStoredComment(s, entry.FileCommentLength));
    s->Seek(saved, soBeginning);
}

} // namespace

// State of one directory read.
struct TUnZipper::DirectoryRead {
    TStream* Stream = nullptr;            // the archive stream, or the directory copy
    std::unique_ptr<TLFNFileStream> Copy; // the ".zfc" directory copy, while in use
    bool UsingCopy = false;
    uint16_t PendingExtra = 0;              // extra length of the entry read last
    TZipHeaderInfo* PendingEntry = nullptr; // ...and that entry, while the catalogue holds it
    // The entries read, in directory order: a second record for a place is
    // found as it is read, and the catalogue is sorted once at the end, where
    // inserting each would move the entries behind its place (quadratic for a
    // directory in descending order). A tree, not a hash: an archive chooses
    // its offsets.
    std::vector<std::unique_ptr<TZipHeaderInfo>> Entries;
    std::set<std::pair<uint32_t, int64_t>> Places;
    std::pair<uint32_t, int64_t> LastPlace;

    // False for a place taken before. While the places ascend, as writers
    // write them, the last one tells; once they do not, the set of all does.
    bool TakePlace(const TZipHeaderInfo& Entry) {
        const std::pair<uint32_t, int64_t> place = EntryPlace(Entry);
        if (Places.empty() && (Entries.empty() || LastPlace < place)) {
            LastPlace = place;
            return true;
        }
        if (Places.empty())
            for (const auto& e : Entries)
                Places.insert(EntryPlace(*e));
        return Places.insert(place).second;
    }
};

void TUnZipper::ReadDirectory() {
    try {
        for (;;) {
            try {
                OpenArchiveFile();
                break;
            } catch (const EIncompleteZip&) {
                // The handler has had its say inside the attempt; with one, try again.
                CloseArchiveFile();
                if (!OnInCompleteZip)
                    break;
            }
        }
    } catch (...) {
        CloseArchive();
        throw;
    }
    ReleaseArchiveFile();
}

void TUnZipper::OpenArchiveFile() {
    if (!FArchive.Stream && FArchive.Window.WholeFile())
        FArchive.Stream = std::make_unique<TLFNFileStream>(FZipName, Os::fmShareDenyWrite,
                                                           FlushFilesOnClose, BufferSize);
    else if (!FArchive.Stream)
        FArchive.Stream = std::make_unique<TLFNFileStream>(
            std::make_unique<TFileSection>(FZipName, Os::fmShareDenyWrite, FArchive.Window),
            Os::fmShareDenyWrite, FlushFilesOnClose, BufferSize);
    if (!FArchive.Catalogue) {
        ReadCentralDirectory();
    } else if (ArchiveFileDate() != FArchive.Date) {
        // The file changed on disk: read it again from scratch. A stale rebuild
        // mark would merge the new directory into an empty catalogue.
        FArchive.Rebuilt = false;
        ReadCentralDirectory();
    }
}

void TUnZipper::ReleaseArchiveFile() {
    if (!KeepZipOpen)
        CloseArchiveFile();
}

void TUnZipper::CloseArchiveFile() {
    FArchive.Stream.reset();
}

uint32_t TUnZipper::ArchiveFileDate() const {
    return Os::FileGetDate(FArchive.Stream->Handle());
}

void TUnZipper::ReadCentralDirectory() {
    DirectoryRead read;
    read.Stream = FArchive.Stream.get();
    FArchive.Date = ArchiveFileDate();
    FreeCatalogue();
    FindEndRecord(read);
    if (!FArchive.Catalogue || FArchive.Catalogue->Count() == 0) {
        FreeCatalogue();
        FArchive.Catalogue = std::make_unique<TSortedZip>(dupError, ByNone);
        FArchive.SortedView = FArchive.Catalogue.get();
    }
    FArchive.DiskCount = int32_t(FArchive.EndCentral.DiskNumber()) + 1;
    ReadEntries(read);
    ReadMultiPartComment(read);
    FArchive.CurrentDisk = read.UsingCopy ? 0 : int32_t(FArchive.EndCentral.DiskNumber());
    BuildSortedView(SortMode);
}

// Finds the end record in the archive or in its directory copy and stands the
// directory stream at the first central record; without an end record the
// incomplete-archive rules decide.
void TUnZipper::FindEndRecord(DirectoryRead& read) {
    FArchive.EndCentral.Reset();
    bool found = FArchive.EndCentral.Locate(read.Stream);
    if (found && FArchive.EndCentral.DiskNumber() < FArchive.EndCentral.DirectoryDisk())
        found = false;
    if (!found) {
        // An archive inside a larger file has no directory copy of its own.
        std::string copyName = ChangeFileExt(FZipName, ".zfc");
        if (FArchive.Window.WholeFile() && Os::FileExists(copyName)) {
            read.Copy =
                std::make_unique<TLFNFileStream>(copyName, Os::fmShareDenyWrite, false, BufferSize);
            if (FArchive.EndCentral.Locate(read.Copy.get())) {
                found = true;
                read.UsingCopy = true;
                read.Stream = read.Copy.get();
            } else {
                read.Copy.reset();
            }
        }
    }
    if (found)
        PositionAtDirectory(read);
    else
        HandleMissingEndRecord(read);
}

void TUnZipper::PositionAtDirectory(DirectoryRead& read) {
    uint32_t diskNumber = FArchive.EndCentral.DiskNumber();
    FArchive.CurrentDisk = read.UsingCopy ? 0 : int32_t(diskNumber);
    FArchive.DiskCount =
        int32_t(diskNumber) + 1; // before any part opens: the last part is known by it
    if (diskNumber != 0 && FPartMode == pmSingle) {
        std::string root = UpperCase(FZipName.substr(0, 3));
        int kind = root.size() >= 2 && root[1] == ':' ? Os::DriveType(root) : Os::dkUnknown;
        FPartMode = (kind == Os::dkRemovable || kind == Os::dkCdRom) ? pmRemovable : pmSplitFiles;
    } else if (diskNumber == 0) {
        FPartMode = pmSingle;
    }
    if (FArchive.EndCentral.EntryCount() == 0)
        return;
    if (!read.UsingCopy && FPartMode != pmSingle &&
        int32_t(FArchive.EndCentral.DirectoryDisk()) != FArchive.CurrentDisk)
        read.Stream = OpenPart(int32_t(FArchive.EndCentral.DirectoryDisk()) + 1);
    read.Stream->Seek(read.UsingCopy ? 0 : FArchive.EndCentral.DirectoryOffset(), soBeginning);
}

void TUnZipper::HandleMissingEndRecord(DirectoryRead& read) {
    if (OnInCompleteZip)
        OnInCompleteZip(this, IncompleteZipMode);
    switch (IncompleteZipMode) {
    case izAssumeNotAZip:
        throw ENotAZipFile(ZipText::NotAZipFile);
    case izAssumeMulti:
        throw EIncompleteZip(ZipText::IncompleteZip);
    case izAssumeBad:
        if (!RebuildFromLocalHeaders(read.Stream)) {
            CloseArchive();
            throw EBadZipFile(ZipText::NotAZipFile);
        }
        break;
    }
}

// One central record into N, with one second attempt when the record before
// declared an extra field that is not really there.
bool TUnZipper::ReadEntryRecord(DirectoryRead& read, TZipHeaderInfo* N) {
    TNextPartFunc nextPart;
    if (!FArchive.Rebuilt && FPartMode != pmSingle && !read.UsingCopy)
        nextPart = [this]() -> TStream* {
            // The skip over the last record's extra field and comment may have
            // run past the end of the part: the rest of them begins the next.
            // (The buffered stream counts a position past the end as its size.)
            int64_t over =
                FArchive.Stream->Position() - FArchive.Stream->UnderlyingStream()->Size();
            TStream* next = OpenNextPart();
            if (next && over > 0)
                next->Seek(over, soBeginning);
            return next;
        };
    bool ok = N->ReadCentralRecord(read.Stream, nextPart);
    if (!ok && read.PendingExtra != 0) {
        if (read.PendingEntry)
            read.PendingEntry->CentralExtraLength = 0;
        read.Stream->Seek(-int64_t(read.PendingExtra), soCurrent);
        ok = N->ReadCentralRecord(read.Stream, nextPart);
    }
    read.PendingExtra = 0;
    read.PendingEntry = nullptr;
    return ok;
}

void TUnZipper::ReadEntries(DirectoryRead& read) {
    read.PendingExtra = 0;
    for (int64_t i = 0; i < FArchive.EndCentral.EntryCount();) {
        if (DoProcessMessages)
            Os::PumpMessages();
        std::unique_ptr<TZipHeaderInfo> n(NewEntry());
        if (!ReadEntryRecord(read, n.get())) {
            if (FArchive.Rebuilt)
                break; // the rebuilt catalogue stands
            DropReadEntries(read);
            RecoverByRebuild(read);
            i = 0;
            continue;
        }
        if (FArchive.Rebuilt) {
            MergeRebuiltEntry(read, n.get());
            ++i;
            continue;
        }
        TZipHeaderInfo* entry = n.get();
        if (!read.TakePlace(*entry)) {
            // Two records point at the same local header.
            n.reset();
            DropReadEntries(read);
            RecoverByRebuild(read);
            i = 0;
            continue;
        }
        read.Entries.push_back(std::move(n));
        if (FArchive.EndCentral.DiskNumber() != 0 && entry->HasComment())
            LoadCommentHere(*entry, read.Stream); // while its part is at hand
        read.Stream->Seek(int64_t(entry->CentralExtraLength) + entry->FileCommentLength, soCurrent);
        if (entry->CentralExtraLength != 0) {
            read.PendingExtra = entry->CentralExtraLength;
            read.PendingEntry = entry;
        }
        ++i;
    }
    if (!FArchive.Rebuilt)
        CatalogueReadEntries(read);
}

void TUnZipper::DropReadEntries(DirectoryRead& read) {
    read.PendingEntry = nullptr;
    read.Entries.clear();
    read.Places.clear();
}

// The catalogue takes the entries over.
void TUnZipper::CatalogueReadEntries(DirectoryRead& read) {
    std::vector<TPersistent*> entries;
    entries.reserve(read.Entries.size());
    for (const auto& entry : read.Entries)
        entries.push_back(entry.get());
    // The catalogue owns what it took, also when it stops half-way: each
    // entry has one owner at every moment.
    for (auto& entry : read.Entries)
        entry.release();
    try {
        FArchive.Catalogue->AddAll(entries);
    } catch (...) {
        std::set<const TPersistent*> taken;
        for (int32_t i = 0; i < FArchive.Catalogue->Count(); ++i)
            taken.insert(FArchive.Catalogue->Items(i));
        for (TPersistent* entry : entries)
            if (taken.count(entry) == 0)
                delete entry;
        DropReadEntries(read);
        throw;
    }
    DropReadEntries(read);
}

// An unreadable directory of a single-file archive is rebuilt from the local
// headers; a multi-part one, or a failed rebuild, is a bad archive.
void TUnZipper::RecoverByRebuild(DirectoryRead& read) {
    if (FPartMode != pmSingle || !RebuildFromLocalHeaders(read.Stream)) {
        CloseArchive();
        throw EBadZipFile(ZipText::NotAZipFile);
    }
}

// After a rebuild, a central record lends its data to the entry that starts
// at the same place; the entry keeps the offset the scan found.
void TUnZipper::MergeRebuiltEntry(DirectoryRead& read, TZipHeaderInfo* N) {
    int32_t index = 0;
    if (FArchive.Catalogue->Find(N, index)) {
        TZipHeaderInfo* entry = FArchive.Catalogue->Entry(index);
        int64_t offset = entry->RelativeOffset64();
        entry->Assign(N);
        entry->SetRelativeOffset64(offset);
    }
    // Skipping the record's tail also when nothing matched lets the records
    // after it merge too.
    read.Stream->Seek(int64_t(N->CentralExtraLength) + N->FileCommentLength, soCurrent);
}

// The comment lies in the last part, where the read ends in any case: also
// when the directory ended in an earlier part and the end record lies alone
// in the last, so that ZipName and CurrentDisk name the part that is open.
void TUnZipper::ReadMultiPartComment(DirectoryRead& read) {
    if (FArchive.EndCentral.DiskNumber() == 0)
        return;
    if (!read.UsingCopy && int32_t(FArchive.EndCentral.DiskNumber()) != FArchive.CurrentDisk)
        read.Stream = OpenPart(int32_t(FArchive.EndCentral.DiskNumber()) + 1);
    if (FArchive.EndCentral.CommentLength == 0)
        return;
    if (read.UsingCopy) {
        LoadArchiveComment(read.Copy.get());
        FArchive.EndCentral.CommentChanged = false;
        return;
    }
    LoadArchiveComment(FArchive.Stream.get());
}

namespace {

// A self-extracting archive keeps its program in front of the data; the scan
// for local headers starts behind a program of this size.
constexpr int64_t SelfExtractorStubSize = 14000;
// The scan lets the window repaint after each such stretch of bytes.
constexpr int64_t PumpEveryBytes = 10240;

// Searches forward for a local header signature followed by a plausible
// version-needed field; the stream then stands after that field.
bool FindLocalSignature(TStream* s, bool pump) {
    uint8_t sig[4];
    ZipFormat::Put32(sig, ZipFormat::LocalSignature);
    int matched = 0;
    int64_t examined = 0;
    uint8_t b;
    for (;;) {
        if (s->Read(&b, 1) != 1)
            return false;
        if (pump && ++examined % PumpEveryBytes == 0)
            Os::PumpMessages();
        if (b != sig[matched]) {
            matched = b == sig[0] ? 1 : 0; // the breaking byte may start a new match
            continue;
        }
        if (++matched < 4)
            continue;
        matched = 0;
        uint8_t version[2];
        if (s->Read(version, 2) != 2)
            return false;
        if (version[1] < 10)
            return true;
    }
}

} // namespace

bool TUnZipper::RebuildFromLocalHeaders(TStream* s) {
    if (FArchive.Rebuilt)
        return false; // an archive is scanned at most once
    FArchive.Rebuilt = true;
    FreeCatalogue();
    // A window starts at the archive itself, past any program in front.
    const bool selfExtractor =
        FArchive.Window.WholeFile() && AnsiSameText(ExtractFileExt(FZipName), ".EXE");
    s->Seek(selfExtractor ? SelfExtractorStubSize : 0, soBeginning);
    if (!FindLocalSignature(s, DoProcessMessages))
        return false;
    // Back over the signature and the version field the search read.
    s->Seek(-int64_t(sizeof ZipFormat::LocalSignature + sizeof(uint16_t)), soCurrent);
    FArchive.Catalogue = std::make_unique<TSortedZip>(dupError, ByNone);
    FArchive.SortedView = FArchive.Catalogue.get();
    for (;;) {
        std::unique_ptr<TZipHeaderInfo> n(NewEntry());
        int64_t start = s->Position();
        if (!n->ReadLocalHeader(s))
            break;
        if (DoProcessMessages)
            Os::PumpMessages();
        TZipHeaderInfo* entry = n.get();
        FArchive.Catalogue->Add(entry); // raises before it takes the entry, or takes it
        n.release();
        // A size that would not move forward (hostile Zip64 values) ends the
        // scan. Sums near 2^63 are clamped; a seek that far fails.
        if (entry->CompressedSize64() < 0)
            break;
        const int64_t tail = entry->LocalExtraLength +
                             (entry->HasDataDescriptor() ? ZipFormat::DataDescriptorSize : 0);
        const int64_t next = ClampedSum(s->Position(), ClampedSum(entry->CompressedSize64(), tail));
        if (next <= start)
            break;
        s->Seek(next, soBeginning);
    }
    FArchive.EndCentral.SetDiskNumber(0);
    FArchive.CurrentDisk = 0;
    FArchive.EndCentral.SetDirectoryOffset(s->Position());
    FArchive.EndCentral.SetEntryCount(FArchive.Catalogue->Count());
    FArchive.DiskCount = 1;
    return true;
}

void TUnZipper::BuildSortedView(TZipSortMode Mode) {
    FArchive.SeparateView.reset();
    FArchive.SortedView = FArchive.Catalogue.get();
    if (Mode != ByNone) {
        FArchive.SeparateView = std::make_unique<TSortedZip>(dupAccept, Mode);
        FArchive.SeparateView->OwnsObjects = false;
        std::vector<TPersistent*> entries;
        entries.reserve(size_t(FArchive.Catalogue->Count()));
        for (int32_t i = 0; i < FArchive.Catalogue->Count(); ++i)
            entries.push_back(FArchive.Catalogue->Items(i));
        FArchive.SeparateView->AddAll(entries);
        FArchive.SortedView = FArchive.SeparateView.get();
    }
    SortMode = Mode;
}
