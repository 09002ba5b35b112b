// TUnZipper: construction, properties, messages, comments and closing.
#include "unzip/UnZipper.h"

#include "base/Format.h"
#include "base/Os.h"
#include "base/Strings.h"
#include "unzip/ZipFormat.h"

TUnZipper::TUnZipper(TComponent* AOwner) : TComponent(AOwner), FRun(*this) {}

TUnZipper::~TUnZipper() {
    try {
        CloseArchive();
    } catch (...) {
        // Destruction reports nothing.
    }
}

void TUnZipper::Loaded() {
    TComponent::Loaded();
    FThisVersion = ComponentVersion;
    FThisBuild = ComponentBuild;
}

void TUnZipper::Assign(const TPersistent* Source) {
    auto other = dynamic_cast<const TUnZipper*>(Source);
    if (!other) {
        TComponent::Assign(Source);
        return;
    }
    // Stored texts only: no reading, no dialogs. A catalogue read from
    // another archive must not serve the new name.
    if (!AnsiSameText(FZipName, other->FZipName))
        ForgetArchive();
    FZipName = other->FZipName;
    ComputeBaseName();
    FDestDir = other->FDestDir;
    FRootDir = other->FRootDir;
    SortMode = other->SortMode;
    RecreateDirs = other->RecreateDirs;
    OverwriteMode = other->OverwriteMode;
    FFilesList.Assign(&other->FFilesList);
    FRelativePathList.Assign(&other->FRelativePathList);
    DoAll = other->DoAll;
    IncompleteZipMode = other->IncompleteZipMode;
    KeepZipOpen = other->KeepZipOpen;
    DoProcessMessages = other->DoProcessMessages;
    RetainAttributes = other->RetainAttributes;
    ReplaceReadOnly = other->ReplaceReadOnly;
    OnStartUnZipInfo = other->OnStartUnZipInfo;
    OnFilePercentDone = other->OnFilePercentDone;
    OnTotalPercentDone = other->OnTotalPercentDone;
    OnStartUnZip = other->OnStartUnZip;
    OnEndUnZip = other->OnEndUnZip;
    OnPromptForOverwrite = other->OnPromptForOverwrite;
    OnSkippingFile = other->OnSkippingFile;
    OnBadPassword = other->OnBadPassword;
    OnBadCRC = other->OnBadCRC;
    OnInCompleteZip = other->OnInCompleteZip;
    OnGetNextDisk = other->OnGetNextDisk;
    OnUnZipComplete = other->OnUnZipComplete;
    OnGetNextBuffer = other->OnGetNextBuffer;
    OnFileNameForSplitPart = other->OnFileNameForSplitPart;
}

void TUnZipper::SetZipName(const std::string& Value) {
    if (IsDesigning()) {
        FZipName = Value;
        return;
    }
    if (AnsiSameText(Value, FZipName))
        return;
    std::string name = Value;
    if (!name.empty() && name.back() == '?') {
        std::string folder = ExtractFilePath(name.substr(0, name.size() - 1));
        if (folder.empty() || !Os::DirectoryExists(folder))
            folder = "C:\\";
        if (!Os::AskOpenFileName("Open a Zip File",
                                 "Zip Files (*.ZIP)|*.zip|SFX Files (*.EXE)|*.exe|"
                                 "Jar Files (*.JAR)|*.jar|All Files (*.*)|*.*",
                                 folder, name))
            throw EUserCanceled(ZipText::CanceledZipName);
    }
    FZipName = name;
    ComputeBaseName();
    ForgetArchive();
}

// The name up to the first '.' of its file-name part, by the formula the
// parts of a split archive are named with: p is the 1-based start of the
// file-name part, q the position of the first '.' in the text from p-1 to the
// next-to-last character, and the base name is the first p+q-3 characters.
void TUnZipper::ComputeBaseName() {
    const std::string& z = FZipName;
    size_t p = ExtractFilePath(z).size() + 1;
    size_t from = p >= 2 ? p - 1 : 1; // a text position below 1 counts as 1
    size_t q = 0;
    for (size_t pos = from; pos + 1 <= z.size(); ++pos) {
        if (z[pos - 1] == '.') {
            q = pos - from + 1;
            break;
        }
    }
    long n = long(p) + long(q) - 3;
    FArchive.BaseName = z.substr(0, size_t(n < 0 ? 0 : n));
}

void TUnZipper::SetDestDir(const std::string& Value) {
    std::string dir = Value;
    if (dir == "?") {
        std::string start = Os::DirectoryExists(FDestDir) ? FDestDir : Os::GetCurrentDir();
        if (!Os::AskFolder(start, dir))
            throw EUserCanceled(ZipText::CanceledDestDir);
    }
    if (!dir.empty() && dir.back() == '\\')
        dir.pop_back();
    FDestDir = dir;
}

void TUnZipper::SetRootDir(const std::string& Value) {
    FRootDir = Value.empty() ? Value : IncludeTrailingBackslash(Value);
    FRelativePathList.Clear();
    FRelativePathList.Add(FRootDir);
}

int32_t TUnZipper::Count() const {
    return FArchive.Count();
}

void TUnZipper::CheckIndex(int32_t Index) const {
    FArchive.CheckIndex(Index);
}

const TZipHeaderInfo& TUnZipper::Entry(int32_t Index) const {
    return FArchive.At(Index);
}

std::string TUnZipper::EntryFileName(int32_t Index) const {
    return Entry(Index).FileName();
}

std::string TUnZipper::EntryComment(int32_t Index) {
    CheckIndex(Index);
    TZipHeaderInfo& entry = *FArchive.SortedView->Entry(Index);
    if (entry.HasComment() && !entry.HasLoadedComment()) {
        OpenArchiveFile();
        LoadEntryComment(entry, FArchive.Stream.get());
        if (FPartMode == pmSingle)
            ReleaseArchiveFile();
    }
    return entry.FileComment();
}

void TUnZipper::SetEntryComment(int32_t Index, const std::string& Value) {
    CheckIndex(Index);
    TZipHeaderInfo& entry = *FArchive.SortedView->Entry(Index);
    if (entry.FileComment() != Value)
        FArchive.EndCentral.CommentChanged = true;
    entry.SetFileComment(Value);
}

// Reads the entry's comment behind its central record; the stream's position
// is kept. The lengths come from the record itself: the name held may differ
// in length from the stored one (a drive letter, a code-page conversion).
void TUnZipper::LoadEntryComment(TZipHeaderInfo& Entry, TStream* Stream) {
    int64_t saved = Stream->Position();
    uint8_t fixed[ZipFormat::CentralHeaderSize] = {};
    Stream->Seek(Entry.CentralOffset, soBeginning);
    std::string text;
    if (Stream->Read(fixed, sizeof fixed) == int32_t(sizeof fixed)) {
        Stream->Seek(int64_t(ZipFormat::Get16(fixed + ZipFormat::Central::NameLength)) +
                         ZipFormat::Get16(fixed + ZipFormat::Central::ExtraLength),
                     soCurrent);
        text = ReadStoredComment(Stream, Entry.FileCommentLength);
    }
    Entry.SetLoadedComment(text);
    Stream->Seek(saved, soBeginning);
}

std::string TUnZipper::ArchiveComment() {
    if (FArchive.EndCentral.CommentLength != 0 && !FArchive.EndCentral.HasLoadedComment()) {
        OpenArchiveFile();
        LoadArchiveComment(FArchive.Stream.get());
        if (FPartMode == pmSingle)
            ReleaseArchiveFile();
    }
    return FArchive.EndCentral.Comment();
}

void TUnZipper::SetArchiveComment(const std::string& Value) {
    if (FArchive.EndCentral.Comment() != Value)
        FArchive.EndCentral.CommentChanged = true;
    FArchive.EndCentral.SetComment(Value);
}

void TUnZipper::LoadArchiveComment(TStream* Stream) {
    int64_t saved = Stream->Position();
    Stream->Seek(FArchive.EndCentral.CommentPosition, soBeginning);
    FArchive.EndCentral.SetLoadedComment(
        ReadStoredComment(Stream, FArchive.EndCentral.CommentLength));
    Stream->Seek(saved, soBeginning);
}

int32_t TUnZipper::HandleMessage(int32_t MessageID, const std::string& Msg1,
                                 const std::string& Msg2, uint32_t Flags) {
    if (OnHandleMessage) {
        // A handler that leaves Return alone answers as a dismissed box would:
        // OK for a notice, Cancel for OK/Cancel, No for Yes/No.
        int32_t result = Os::idOk;
        if ((Flags & Os::mbTypeMask) == Os::mbOkCancel)
            result = Os::idCancel;
        else if ((Flags & Os::mbTypeMask) == Os::mbYesNo)
            result = Os::idNo;
        OnHandleMessage(this, MessageID, Msg1, Msg2, Flags, result);
        return result;
    }
    return Os::MessageBox(nullptr, Msg1, Msg2, Flags);
}

void TUnZipper::FreeCatalogue() {
    FArchive.FreeCatalogue();
}

// What was read from an archive: its file, catalogue, end record, the
// rebuild mark and its date. A new name is read afresh.
void TUnZipper::ForgetArchive() {
    FArchive.Forget();
}

// Another window is another archive: what was read of the old one goes.
void TUnZipper::SetArchiveWindow(TArchiveWindow Window) {
    ForgetArchive();
    FArchive.Window = Window;
}

void TUnZipper::CloseArchive() {
    ForgetArchive();
    FArchive.DiskCount = 1;
    FPartMode = pmSingle;
    FZipName.clear();
    FArchive.BaseName.clear();
}

TZipHeaderInfo* TUnZipper::NewEntry() const {
    auto* entry = new TZipHeaderInfo();
    entry->OEMConvertMode = OEMConvert;
    return entry;
}
