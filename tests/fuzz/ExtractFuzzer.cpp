// Fuzz target: the input is an archive. It is written to the scratch folder,
// read (ReadDirectory, the listing, the comments) and extracted twice with
// DoAll and RecreateDirs, once for each starting IncompleteZipMode. Every
// prompt gets an answer that ends it. The outcomes the reader's design gives
// (a member skipped with its reason, a failed check, one of its exceptions)
// pass; anything else is a finding:
// - a crash, a sanitizer report, a hang (libFuzzer's -timeout), an exception
//   from outside the Exception family;
// - a write outside the destination folder (WriteGuard), or anything new
//   beside it, or a change to the archive;
// - a member reported as written whose file does not have the size and CRC
//   its entry states, or whose path below the destination holds a Windows
//   device name (CON, NUL, COM1, ...: refused on every system);
// - a change to the destination folder's own mode by the run;
// - a file much larger than any decoded output left behind (the output file
//   is pre-sized to the stated size);
// - a progress percentage outside 0..100.
#include "FuzzOptions.h"
#include "FuzzScratch.h"
#include "WriteGuard.h"

#include "unzip/UnZipper.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sys/stat.h>

namespace {

// Larger than anything a 64 KiB input can decode to, far below the sizes a
// header can state.
constexpr int64_t kLargestDecoded = int64_t(1) << 30;

[[noreturn]] void Finding(const std::string& What) {
    WriteGuard::Disarm();
    std::fprintf(stderr, "extract fuzzer: %s\n", What.c_str());
    std::abort();
}

std::string Native(std::string Path) {
    std::replace(Path.begin(), Path.end(), '\\', '/');
    return Path;
}

int64_t ApparentSize(const std::string& Path) {
    struct stat st;
    return stat(Path.c_str(), &st) == 0 ? int64_t(st.st_size) : -1;
}

// The CRC-32 of a file, by zlib; false when it cannot be read (a Unix mode
// from the archive may have taken the read permission away).
bool FileCrc(const std::string& Path, uint32_t& Crc) {
    std::ifstream in(Path, std::ios::binary);
    if (!in)
        return false;
    uLong crc = crc32(0, nullptr, 0);
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
        crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer), uInt(in.gcount()));
    Crc = uint32_t(crc);
    return true;
}

// Answers each message box in turn yes and no (OK and Cancel).
int32_t Answer(int& Turn, uint32_t Flags) {
    const bool yes = (Turn++ % 2) == 0;
    switch (Flags & 0x0F) {
    case Os::mbYesNo:
        return yes ? Os::idYes : Os::idNo;
    case Os::mbOkCancel:
        return yes ? Os::idOk : Os::idCancel;
    default:
        return Os::idOk;
    }
}

// What one run observed, for the checks after it.
struct RunRecord {
    std::map<std::string, int64_t> reported; // written files and their sizes then
    int turn = 0;
    int incompleteCalls = 0;
    mode_t destMode = 0; // of the destination folder as the run began; 0: not seen
};

mode_t ModeOf(const std::string& Path) {
    struct stat st;
    return lstat(Path.c_str(), &st) == 0 ? st.st_mode : 0;
}

// A name that Windows opens as a device wherever it stands, stated here
// apart from the reader's own rule.
bool NamesADevice(std::string Component) {
    Component = Component.substr(0, Component.find_first_of(".:"));
    while (!Component.empty() && Component.back() == ' ')
        Component.pop_back();
    for (char& c : Component)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    static const char* const kDevices[] = {"CON",    "PRN",     "AUX",   "NUL",
                                           "CONIN$", "CONOUT$", "CLOCK$"};
    for (const char* d : kDevices)
        if (Component == d)
            return true;
    if (Component.rfind("COM", 0) != 0 && Component.rfind("LPT", 0) != 0)
        return false;
    // A digit 0-9, or a superscript 1, 2, 3 of code page 1252 (one byte) or in UTF-8.
    const std::string digit = Component.substr(3);
    return (digit.size() == 1 && digit[0] >= '0' && digit[0] <= '9') || digit == "\xB9" ||
           digit == "\xB2" || digit == "\xB3" || digit == "\xC2\xB9" || digit == "\xC2\xB2" ||
           digit == "\xC2\xB3";
}

bool HasDeviceComponent(const std::string& Path, size_t From) {
    size_t start = From;
    while (start <= Path.size()) {
        size_t end = Path.find('/', start);
        if (end == std::string::npos)
            end = Path.size();
        if (NamesADevice(Path.substr(start, end - start)))
            return true;
        start = end + 1;
    }
    return false;
}

void CheckReported(TUnZipper* Z, int32_t Index, const std::string& FName, RunRecord& Record) {
    const TZipHeaderInfo& e = Z->Entry(Index);
    const std::string path = Native(FName);
    const int64_t size = ApparentSize(path);
    if (size != e.UncompressedSize64())
        Finding("reported " + path + " with " + std::to_string(size) + " bytes, the entry states " +
                std::to_string(e.UncompressedSize64()));
    uint32_t crc = 0;
    if (FileCrc(path, crc) && crc != e.CRC32)
        Finding("reported " + path + " whose CRC differs from the entry's");
    const std::string& dest = FuzzScratch::Instance().Dest();
    if (path.compare(0, dest.size(), dest) == 0 && HasDeviceComponent(path, dest.size() + 1))
        Finding("reported " + path + ", which names a device");
    Record.reported[path] = size;
}

void CheckPercent(int32_t Percent) {
    if (Percent < 0 || Percent > 100)
        Finding("progress of " + std::to_string(Percent) + "%");
}

void Configure(TUnZipper& Z, const FuzzOptions& O, TIncompleteZipMode Mode, RunRecord& Record) {
    FuzzScratch& s = FuzzScratch::Instance();
    Z.DoProcessMessages = false;
    Z.DoAll = true;
    Z.RecreateDirs = true;
    Z.IncompleteZipMode = Mode;
    Z.SortMode = O.sortMode;
    Z.OverwriteMode = O.overwriteMode;
    Z.OEMConvert = O.oemConvert;
    Z.BlockMode = O.blockMode;
    Z.RetainAttributes = O.retainAttributes;
    Z.ReplaceReadOnly = O.replaceReadOnly;
    Z.KeepZipOpen = O.keepZipOpen;
    Z.SetPassword(O.password);
    Z.SetZipName(s.Archive());
    Z.SetDestDir(s.Dest());
    Record.turn = O.answerBias;
    Z.OnHandleMessage = [&Record](TUnZipper*, int32_t, const std::string&, const std::string&,
                                  uint32_t Flags,
                                  int32_t& Return) { Return = Answer(Record.turn, Flags); };
    Z.OnGetNextDisk = [](TUnZipper*, int32_t, std::string& FName) { FName.clear(); };
    Z.OnBadPassword = [](TUnZipper*, int32_t, std::string&) {}; // the same password: give up
    // The read is tried again while the handler keeps izAssumeMulti, by
    // design; this one moves on at every call and gives up after a few.
    Z.OnInCompleteZip = [&Record](TUnZipper*, TIncompleteZipMode& M) {
        M = ++Record.incompleteCalls > 3 ? izAssumeNotAZip : TIncompleteZipMode((M + 1) % 3);
    };
    if (O.partsAreTheInput)
        Z.OnFileNameForSplitPart = [&s](TUnZipper*, std::string& FName, int32_t, TSplitPartType) {
            FName = s.Archive();
        };
    Z.OnSkippingFile = [](TUnZipper*, TSkipReason, const std::string&, int32_t, bool& Retry) {
        Retry = true; // the reader must not act on it
    };
    Z.OnEndUnZip = [&Record](TUnZipper* Sender, int32_t Index, const std::string& FName) {
        CheckReported(Sender, Index, FName, Record);
    };
    // The destination folder exists from here on (the run has made it).
    Z.OnStartUnZipInfo = [&Record, &s](TUnZipper*, int32_t, int64_t, bool&) {
        if (Record.destMode == 0)
            Record.destMode = ModeOf(s.Dest());
    };
    Z.OnFilePercentDone = [](TUnZipper*, int32_t Percent) { CheckPercent(Percent); };
    Z.OnTotalPercentDone = [](TUnZipper*, int32_t Percent) { CheckPercent(Percent); };
}

// What a listing tool does with the catalogue.
void List(TUnZipper& Z) {
    for (int32_t i = 0; i < Z.Count(); ++i) {
        const TZipHeaderInfo& e = Z.Entry(i);
        (void)(e.Directory().size() + e.FileName().size());
        Z.EntryComment(i);
    }
    Z.ArchiveComment();
}

void CheckLeftovers(const std::string& Folder, const RunRecord& Record) {
    std::error_code ec;
    namespace fs = std::filesystem;
    for (fs::recursive_directory_iterator it(Folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec))
            continue;
        const std::string path = it->path().string();
        const int64_t size = ApparentSize(path);
        auto reported = Record.reported.find(path);
        if (size > kLargestDecoded &&
            (reported == Record.reported.end() || reported->second != size))
            Finding(path + " was left behind with " + std::to_string(size) + " bytes");
    }
}

void RunOnce(const FuzzOptions& O, TIncompleteZipMode Mode) {
    FuzzScratch& s = FuzzScratch::Instance();
    RunRecord record;
    WriteGuard::Arm(s.Dest());
    try {
        TUnZipper z(nullptr);
        Configure(z, O, Mode, record);
        z.ReadDirectory();
        List(z);
        z.UnZip();
        z.UnZip(); // again over its own files: the overwrite policy
    } catch (const Exception&) {
        // one of the outcomes the design gives
    }
    WriteGuard::Disarm();
    if (record.destMode != 0 && ModeOf(s.Dest()) != record.destMode)
        Finding("the run changed the destination folder's mode");
    CheckLeftovers(s.Dest(), record);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    FuzzScratch& s = FuzzScratch::Instance();
    s.Prepare(Data, Size);
    const FuzzOptions options = FuzzOptions::From(Data, Size);
    for (TIncompleteZipMode mode : {izAssumeMulti, izAssumeBad, izAssumeNotAZip}) {
        RunOnce(options, mode);
        s.CheckUntouched(Data, Size);
        s.ClearDest();
    }
    return 0;
}
