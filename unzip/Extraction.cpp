// The extraction run: choosing members by pattern, announcing the run,
// visiting the chosen members and ending every run the same way.
#include "unzip/UnZipper.h"

#include "base/Folders.h"
#include "base/Os.h"
#include "unzip/Percent.h"
#include "unzip/Wildcard.h"

int32_t TUnZipper::UnZip() {
    RunExtraction();
    ReleaseArchiveFile();
    return FRun.WrittenCount;
}

void TUnZipper::RunExtraction() {
    const bool savedKeepOpen = KeepZipOpen;
    const TZipSortMode savedSort = SortMode;
    bool switchedOrder = false;
    FRun.Reset();
    // Ends every run, also one left by an exception: reading the directory
    // and opening the archive are steps of the run too.
    auto finish = [&]() {
        FRun.EndDecoder();
        FRun.Entry.reset();
        FFilesList.Clear();
        FRun.PartNames.clear();
        if (switchedOrder)
            BuildSortedView(savedSort);
        if (OnUnZipComplete)
            OnUnZipComplete(this, FRun.WrittenCount);
        KeepZipOpen = savedKeepOpen;
    };
    try {
        ReadDirectory();
        OpenArchiveFile();
        KeepZipOpen = true;
        FRun.StartDecoder(FSink);
        // Not made: each member then finds no place and is skipped as such.
        if (!FDestDir.empty() && !Os::DirectoryExists(FDestDir))
            MakeFolders(FDestDir);
        // A multi-part archive is extracted in physical order, part after part.
        if (FArchive.EndCentral.DiskNumber() != 0 && SortMode != ByNone) {
            BuildSortedView(ByNone);
            switchedOrder = true;
        }
        SelectMembers();
        RefuseOverlappingMembers();
        bool stopNow = false;
        if (OnStartUnZipInfo)
            OnStartUnZipInfo(this, FRun.ChosenCount, FRun.TotalUncompressed, stopNow);
        if (FRun.ChosenCount > 0 && !stopNow) {
            for (int32_t i = 0; i < Count(); ++i) {
                if (!FArchive.SortedView->Entry(i)->Chosen)
                    continue;
                do
                    ExtractMember(i);
                while (FRun.Repeat);
            }
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void TUnZipper::SelectMembers() {
    for (int32_t i = 0; i < Count(); ++i) {
        if (DoProcessMessages)
            Os::PumpMessages();
        TZipHeaderInfo& entry = *FArchive.SortedView->Entry(i);
        entry.Chosen = false;
        if (entry.FileName().empty() && !RecreateDirs)
            continue; // folder entries only when folders are recreated
        if (DoAll) {
            entry.Chosen = true;
        } else {
            const std::string path = entry.Directory() + entry.FileName();
            for (int32_t p = 0; p < FFilesList.Count() && !entry.Chosen; ++p)
                entry.Chosen = WildcardMatch(FFilesList.Strings(p), path);
        }
        if (entry.Chosen) {
            FRun.TotalUncompressed = ClampedSum(FRun.TotalUncompressed, entry.UncompressedSize64());
            ++FRun.ChosenCount;
        }
    }
}
