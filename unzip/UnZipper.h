// TUnZipper: the one object through which the system reads a ZIP archive.
// It reads the archive's central directory into a catalogue and writes chosen
// members into a destination folder. Configured through properties with
// declared defaults, observed and steered through optional events.
//
// Error policy: operations raise exceptions of the EZipException family (and
// the class library's file and list errors); problems with single members are
// reported through events and the run goes on. The destructor never throws.
#pragma once

#include "base/Classes.h"
#include "base/Os.h"
#include "unzip/Archive.h"
#include "unzip/BufferStream.h"
#include "unzip/ByteSource.h"
#include "unzip/EndCentral.h"
#include "unzip/ExtractionRun.h"
#include "unzip/LocalHeader.h"
#include "unzip/MemberDecoder.h"
#include "unzip/MemberSink.h"
#include "unzip/SortedZip.h"
#include "unzip/ZipExceptions.h"
#include "unzip/ZipFormat.h"
#include "unzip/ZipHeaderInfo.h"
#include "unzip/ZipTypes.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

class TUnZipper;

using TStartUnzipInfo =
    std::function<void(TUnZipper* Sender, int32_t NumFiles, int64_t TotalBytes, bool& StopNow)>;
using TFilePercentDone = std::function<void(TUnZipper* Sender, int32_t Percent)>;
using TTotalPercentDone = std::function<void(TUnZipper* Sender, int32_t Percent)>;
using TStartUnZipEvent =
    std::function<void(TUnZipper* Sender, int32_t FileIndex, std::string& FName, bool& Skip)>;
using TEndUnZipEvent =
    std::function<void(TUnZipper* Sender, int32_t FileIndex, const std::string& FName)>;
using TPromptForOverwrite = std::function<void(TUnZipper* Sender, bool& OverWriteIt,
                                               int32_t FileIndex, std::string& FName)>;
using TSkippingFile = std::function<void(TUnZipper* Sender, TSkipReason Reason,
                                         const std::string& FName, int32_t FileIndex, bool& Retry)>;
using TBadPassword =
    std::function<void(TUnZipper* Sender, int32_t FileIndex, std::string& NewPassword)>;
using TBadCRC =
    std::function<void(TUnZipper* Sender, int32_t CalcCRC, int32_t StoredCRC, int32_t FileIndex)>;
using TIncompleteZip = std::function<void(TUnZipper* Sender, TIncompleteZipMode& IncompleteMode)>;
using TGetNextDisk = std::function<void(TUnZipper* Sender, int32_t NextDisk, std::string& FName)>;
using TUnZipComplete = std::function<void(TUnZipper* Sender, int32_t FileCount)>;
using TGetNextBuffer =
    std::function<void(TUnZipper* Sender, char*& Buffer, const std::string& FName,
                       int32_t AmountUsed, int32_t BufferNum, bool& Quit)>;
using TDecryptEvent = std::function<void(TUnZipper* Sender, uint8_t* Buffer, int32_t Length,
                                         const std::string& Password)>;
using TFileNameForSplitPartEvent = std::function<void(TUnZipper* Sender, std::string& FName,
                                                      int32_t PartNum, TSplitPartType SplitType)>;
// The name the reader gives part N of a split set built from BaseName: with
// bmClassic BASE.001, BASE.002, ...; else BASE.zip.z01, ... and BASE.zip for
// the last. What a split-part handler starts from.
std::string DefaultSplitPartName(const std::string& BaseName, TBlockMode Mode, int32_t N,
                                 TSplitPartType Type);

using THandleMessageEvent =
    std::function<void(TUnZipper* Sender, int32_t MessageID, const std::string& Msg1,
                       const std::string& Msg2, uint32_t Flags, int32_t& Return)>;

class TUnZipper : public TComponent, private TRunHost {
public:
    // The buffer of the archive and output streams: one chunk of the decoder,
    // so that each chunk reaches the file in one write (its progress event
    // follows that write, as with any buffer size) and is read in one piece.
    static constexpr int32_t BufferSize = ChunkSize;
    // The component's version and build stamps (ThisVersion, ThisBuild).
    static constexpr int32_t ComponentVersion = 310;
    static constexpr int32_t ComponentBuild = 1;

    explicit TUnZipper(TComponent* AOwner);
    ~TUnZipper() override;
    const char* ClassName() const override { return "TUnZipper"; }
    void Assign(const TPersistent* Source) override;
    void Loaded() override;

    // --- published properties -------------------------------------------------
    int32_t ThisVersion() const { return FThisVersion; }
    void SetThisVersion(int32_t) {
        FThisVersion = ComponentVersion;
    } // a stamp: writing has no effect
    int32_t ThisBuild() const { return FThisBuild; }
    void SetThisBuild(int32_t) { FThisBuild = ComponentBuild; }
    const std::string& ZipName() const { return FZipName; }
    // Same name (any letter case): nothing happens. "...?" asks for the file.
    // Another name drops the catalogue and closes the file.
    virtual void SetZipName(const std::string& Value);
    const std::string& DestDir() const { return FDestDir; }
    void SetDestDir(const std::string& Value); // "?" asks; one trailing '\' is removed
    const std::string& RootDir() const { return FRootDir; }
    void SetRootDir(const std::string& Value); // stored with '\'; RelativePathList := that line
    TStringList& RelativePathList() { return FRelativePathList; }
    void SetRelativePathList(const TStringList& Value) { FRelativePathList.Assign(&Value); }
    TStringList& FilesList() { return FFilesList; }
    void SetFilesList(const TStringList& Value) { FFilesList.Assign(&Value); }

    TZipSortMode SortMode = ByNone; // applied at the end of every directory read
    bool RecreateDirs = false;
    TUZOverwriteMode OverwriteMode = Prompt;
    bool DoAll = false;
    TIncompleteZipMode IncompleteZipMode = izAssumeMulti;
    bool KeepZipOpen = false;
    bool DoProcessMessages = true;
    bool RetainAttributes = true;
    bool ReplaceReadOnly = false;
    bool FlushFilesOnClose = false;
    TBlockMode BlockMode = bmStandard;
    TOEMConvert OEMConvert = oemAlways;

    // --- events ---------------------------------------------------------------
    TStartUnzipInfo OnStartUnZipInfo;
    TFilePercentDone OnFilePercentDone;
    TTotalPercentDone OnTotalPercentDone;
    TStartUnZipEvent OnStartUnZip;
    TEndUnZipEvent OnEndUnZip;
    TPromptForOverwrite OnPromptForOverwrite;
    TSkippingFile OnSkippingFile;
    TBadPassword OnBadPassword;
    TBadCRC OnBadCRC;
    TIncompleteZip OnInCompleteZip;
    TGetNextDisk OnGetNextDisk;
    TUnZipComplete OnUnZipComplete;
    TGetNextBuffer OnGetNextBuffer;
    TDecryptEvent OnDecrypt;
    TFileNameForSplitPartEvent OnFileNameForSplitPart;
    THandleMessageEvent OnHandleMessage;

    // --- operations -----------------------------------------------------------
    // Reads the central directory, or keeps the catalogue when the file has not
    // changed. On an exception the component is left without archive.
    void ReadDirectory();
    // Extracts the chosen members; returns the number of files written.
    int32_t UnZip();
    // Closes the file even with KeepZipOpen, drops the catalogue, empties ZipName.
    void CloseArchive();
    int32_t Count() const;
    // Index outside 0..Count-1 raises EListError "Index %d is out of range".
    std::string EntryFileName(int32_t Index) const;
    std::string EntryComment(int32_t Index);
    void SetEntryComment(int32_t Index, const std::string& Value);
    std::string ArchiveComment();
    void SetArchiveComment(const std::string& Value);
    // Hands the message to OnHandleMessage, or shows a system message box.
    int32_t HandleMessage(int32_t MessageID, const std::string& Msg1, const std::string& Msg2,
                          uint32_t Flags);
    // A caller that knows the password gives it before the run.
    void SetPassword(const std::string& Value) { FPassword = Value; }

    // --- for tools: where the bytes come from and where they go ---------------
    // The archive lies in ZipName's file from Window.Offset on (a book
    // executable's payload) and is read there; its offsets count from that
    // byte. Kept until ZipName changes or the archive is closed.
    void SetArchiveWindow(TArchiveWindow Window);
    const TArchiveWindow& ArchiveWindow() const { return FArchive.Window; }
    // File members are decoded into Sink (not owned; null: files, as always):
    // no destination folder, file or overwrite question; the events name the
    // stored path. Folder entries count without anything being made.
    void SetMemberSink(TMemberSink* Sink) { FSink = Sink; }

    virtual bool VerifyDiskLabel() const { return FVerifyDiskLabel; }
    virtual void SetVerifyDiskLabel(bool) { FVerifyDiskLabel = true; } // nothing turns it off
    virtual TPartMode PartMode() const { return FPartMode; }
    virtual void SetPartMode(TPartMode Value) { FPartMode = Value; }

    // --- read access for tools and tests ----------------------------------------
    // The entry at Index of the sorted view (same index check as EntryFileName).
    const TZipHeaderInfo& Entry(int32_t Index) const;
    const TEndCentral& EndCentralRecord() const { return FArchive.EndCentral; }
    bool Rebuilt() const { return FArchive.Rebuilt; }
    int32_t DiskCount() const { return FArchive.DiskCount; }
    int32_t CurrentDisk() const { return FArchive.CurrentDisk; }
    const std::string& BaseName() const { return FArchive.BaseName; }
    bool IsArchiveOpen() const { return FArchive.Stream != nullptr; }

protected:
    // Opening an archive.
    void OpenArchiveFile();
    void ReleaseArchiveFile();
    void CloseArchiveFile();
    void ReadCentralDirectory();
    bool RebuildFromLocalHeaders(TStream* Stream);
    void BuildSortedView(TZipSortMode Mode);
    uint32_t ArchiveFileDate() const;
    // Multi-part archives: closes the current part, opens part N (from 1).
    TStream* OpenPart(int32_t N);
    TStream* OpenNextPart(); // the part after the current one; nullptr past the last
    // Whether the part open is the one holding the entry's local header
    // (always so in a single-file archive); opening that part when not.
    bool OnEntryPart(const TZipHeaderInfo& E) const;
    void OpenEntryPart(const TZipHeaderInfo& E);
    std::string SplitPartName(int32_t N);
    std::string AskForDisk(int32_t N, const std::string& Name);
    bool DiskLabelMatches(int32_t N) const;

    // The extraction run and one member.
    void RunExtraction();
    void SelectMembers();
    void RefuseOverlappingMembers();            // raises EOverlappingMembers
    TLocalHeader LocalHeaderOf(int64_t Offset); // read in offset order
    int64_t SplitPartSize(uint32_t Disk);       // -1: unknown ahead of the run
    void ExtractMember(int32_t Index);
    void ExtractFolderEntry(const std::string& Folder, int32_t Index);
    // false: no destination ('..', a device name, a NUL byte)
    bool DestinationFolder(std::string& Folder) const;
    void StripRelativePath(std::string& Folder) const;
    bool PreparePlace(const std::string& FName, bool Create);
    // The attributes of what stands at FName (-1: nothing), as PreparePlace
    // found them when no handler has run since; else asked of the system.
    int32_t PlaceAttributes(const std::string& FName);
    void SkipMember(TSkipReason Reason, const std::string& FName, int32_t Index);
    bool PasswordAccepted(int32_t Index);
    bool MayOverwrite(std::string& FName, int32_t Index);
    void WriteMember(const std::string& FName, int32_t Index);
    bool CreateOutput(const std::string& FName, std::unique_ptr<TLFNFileStream>& Out);
    bool CreateBeside(const std::string& FName, std::string& Target,
                      std::unique_ptr<TLFNFileStream>& Out);
    static bool TakePlace(const std::string& Target, const std::string& FName, int32_t Existing);
    static void Discard(const std::string& FName);
    bool DecodeMember(std::unique_ptr<TLFNFileStream>& Out);
    bool RunDecoder(const std::function<void()>& abandon);
    void SinkMember(int32_t Index);
    void SeekToData();
    bool MemberPassed(bool Decoded);
    void JudgeMember(const std::string& FName, int32_t Index, bool Passed);
    static bool HasUnixMode(const TZipHeaderInfo& E);
    void ApplyAttributes(Os::FileHandle H, const std::string& FName);
    void SkipArchiveBytes(int64_t Count);
    void CutAndClose(std::unique_ptr<TLFNFileStream>& Out);
    void CutAndClose(std::unique_ptr<TLFNFileStream>& Out, int64_t Length);
    // The run's host (TRunHost): the archive, decryption, events, messages.
    int32_t ReadArchive(uint8_t* Buffer, int32_t Count) override;
    bool ArchiveReadsWithinPart(int64_t Count) override;
    bool DecryptByHandler(uint8_t* Buffer, int32_t Count) override;
    void MemberProgress(int32_t FilePercent, int32_t TotalPercent) override;
    void Idle() override;
    void Notice(int32_t MessageID, const std::string& Text, const std::string& Caption) override;

private:
    struct DirectoryRead;
    void FreeCatalogue();
    void ForgetArchive();
    void CheckIndex(int32_t Index) const;
    void ComputeBaseName();
    void LoadEntryComment(TZipHeaderInfo& Entry, TStream* Stream);
    void LoadArchiveComment(TStream* Stream);
    TZipHeaderInfo* NewEntry() const;
    bool ReadEntryRecord(DirectoryRead& Read, TZipHeaderInfo* N);
    void ReadEntries(DirectoryRead& Read);
    void DropReadEntries(DirectoryRead& Read);
    void CatalogueReadEntries(DirectoryRead& Read);
    void FindEndRecord(DirectoryRead& Read);
    void HandleMissingEndRecord(DirectoryRead& Read);
    void PositionAtDirectory(DirectoryRead& Read);
    void ReadMultiPartComment(DirectoryRead& Read);
    void MergeRebuiltEntry(DirectoryRead& Read, TZipHeaderInfo* N);
    void RecoverByRebuild(DirectoryRead& Read);

    int32_t FThisVersion = ComponentVersion;
    int32_t FThisBuild = ComponentBuild;
    std::string FZipName;
    std::string FDestDir;
    std::string FRootDir;
    TStringList FRelativePathList;
    TStringList FFilesList;

    TArchive FArchive;            // the archive open or read last
    TMemberSink* FSink = nullptr; // the tool's sink for members, or none: files
    TPartMode FPartMode = pmSingle;
    bool FVerifyDiskLabel = true;
    std::string FPassword;

    TExtractionRun FRun; // the run, from the start of UnZip's extraction to its end
};
