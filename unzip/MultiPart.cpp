// Archives stored in several parts: naming, asking for and opening part N.
#include "unzip/UnZipper.h"

#include "base/Format.h"
#include "base/Os.h"
#include "base/Strings.h"

namespace {

// The normal arrow as mouse cursor for the lifetime of the object, also when
// the prompt raises.
class ArrowCursor {
public:
    ArrowCursor() : FPrevious(Os::ShowArrowCursor()) {}
    ~ArrowCursor() { Os::RestoreCursor(FPrevious); }
    ArrowCursor(const ArrowCursor&) = delete;
    ArrowCursor& operator=(const ArrowCursor&) = delete;

private:
    Os::CursorHandle FPrevious;
};

} // namespace

TStream* TUnZipper::OpenPart(int32_t N) {
    CloseArchiveFile();
    std::string name = FZipName;
    if (FPartMode == pmSplitFiles) {
        auto named = FRun.PartNames.find(N);
        if (named != FRun.PartNames.end()) {
            name = named->second;
            FRun.PartNames.erase(named);
        } else {
            name = SplitPartName(N); // used without testing that it exists
        }
    } else {
        for (;;) {
            name = AskForDisk(N, name);
            if (FVerifyDiskLabel && !name.empty() && !DiskLabelMatches(N))
                continue; // wrong disk: ask again
            if (name.empty())
                throw EUserCanceled(ZipText::CanceledNewDisk);
            if (Os::FileExists(name))
                break;
        }
    }
    FArchive.Stream =
        std::make_unique<TLFNFileStream>(name, Os::fmShareDenyNone, false, BufferSize);
    FArchive.CurrentDisk = N - 1;
    FArchive.Date = ArchiveFileDate();
    FZipName = name; // stored directly: the catalogue stays
    return FArchive.Stream.get();
}

TStream* TUnZipper::OpenNextPart() {
    // Past the last part nothing more belongs to the set: a record or data
    // stated to run on beyond it is cut there, so that a hostile size cannot
    // have the run ask for one part after another without end.
    if (FArchive.CurrentDisk + 1 >= FArchive.DiskCount)
        return nullptr;
    return OpenPart(FArchive.CurrentDisk + 2);
}

bool TUnZipper::OnEntryPart(const TZipHeaderInfo& E) const {
    return FArchive.EndCentral.DiskNumber() == 0 ||
           uint32_t(FArchive.CurrentDisk) == E.DiskNumberStart32();
}

void TUnZipper::OpenEntryPart(const TZipHeaderInfo& E) {
    if (!OnEntryPart(E))
        OpenPart(int32_t(E.DiskNumberStart32()) + 1);
}

std::string TUnZipper::SplitPartName(int32_t N) {
    // Parts are only opened while the archive is read or extracted, where the
    // last part has a type of its own.
    TSplitPartType type = N == FArchive.DiskCount ? spLast : (N == 1 ? spFirst : spMiddle);
    std::string name = FArchive.BaseName;
    if (OnFileNameForSplitPart) {
        OnFileNameForSplitPart(this, name, N, type);
        return name;
    }
    return DefaultSplitPartName(FArchive.BaseName, BlockMode, N, type);
}

std::string DefaultSplitPartName(const std::string& BaseName, TBlockMode Mode, int32_t N,
                                 TSplitPartType Type) {
    if (Mode == bmClassic)
        return BaseName + "." + Format("%3.3d", {N});
    if (Type == spLast)
        return BaseName + ".zip";
    return BaseName + ".zip." + Format("z%2.2d", {N});
}

std::string TUnZipper::AskForDisk(int32_t N, const std::string& Name) {
    if (OnGetNextDisk) {
        std::string name = Name;
        OnGetNextDisk(this, N, name);
        return name;
    }
    if (FPartMode != pmRemovable)
        return Name;
    std::string text =
        ZipMessage::InsertDiskText1 + Format("%d", {N}) + ZipMessage::InsertDiskText2;
    ArrowCursor arrow; // the prompt may come while a busy cursor shows
    int32_t answer = HandleMessage(ZipMessage::InsertDisk, text, "", Os::mbOkCancel);
    return answer == Os::idCancel ? std::string() : FZipName;
}

// A spanned disk is recognised by the last three characters of its label.
bool TUnZipper::DiskLabelMatches(int32_t N) const {
    if (FPartMode != pmRemovable)
        return true;
    std::string label = Os::VolumeLabel(UpperCase(FZipName.substr(0, 3))).substr(0, 11);
    if (label.size() > 3)
        label = label.substr(label.size() - 3);
    return label == Format("%3.3d", {N});
}
