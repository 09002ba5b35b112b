// qbunzip extraction, test (-t) and output to standard output (-p): the
// component's run with the handlers a user of an unzip tool expects, and
// the machine-readable trace.
#include "Commands.h"
#include "DiskPrompt.h"
#include "OverwritePrompt.h"
#include "Report.h"
#include "Selection.h"
#include "System.h"
#include "Terminal.h"
#include "Text.h"

#include "base/Os.h"
#include "base/Strings.h"
#include "unzip/Percent.h"
#include "unzip/UnZipper.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

void TraceLine(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

std::string Num(int64_t v) {
    return std::to_string(v);
}

// The answer to a message box: --answer, the terminal, or the default.
int32_t Answer(const Options& o, const std::string& message, uint32_t flags, int32_t fallback) {
    if (o.Answer)
        return o.Answer;
    const std::string text = ShownText(message); // message 196 holds a stored name
    std::string reply;
    switch (flags & Os::mbTypeMask) {
    case Os::mbYesNo:
        if (Terminal::Ask(text + " [y/N] ", reply))
            return (!reply.empty() && (reply[0] == 'y' || reply[0] == 'Y')) ? Os::idYes : Os::idNo;
        if (System::Interrupted())
            throw EInterrupted("interrupted");
        break;
    case Os::mbOkCancel:
        if (Terminal::Ask(text + " [Enter = OK, c = Cancel] ", reply))
            return (!reply.empty() && (reply[0] == 'c' || reply[0] == 'C')) ? Os::idCancel
                                                                            : Os::idOk;
        break;
    default:
        if (Terminal::InputIsTerminal() || !o.Quiet) {
            Terminal::ClearProgress();
            std::fprintf(stderr, "qbunzip: %s\n", text.c_str());
        }
        return Os::idOk;
    }
    return fallback;
}

// What the reader cannot decode, named, so that it is not taken for a bad
// password or a damaged member; empty when the member is one it reads.
std::string Unsupported(const TZipHeaderInfo& e) {
    using namespace ZipFormat;
    if (e.GeneralPurposeFlag & FlagStrongEncryption)
        return "strong encryption is not supported";
    switch (e.CompressionMethod) {
    case Method::Stored:
    case Method::Shrunk:
    case Method::Reduced1:
    case Method::Reduced1 + 1:
    case Method::Reduced1 + 2:
    case Method::Reduced4:
    case Method::Imploded:
    case Method::Deflated:
        return "";
    case Method::Aes:
        return "AES encryption is not supported";
    case Method::Deflate64:
        return "compression method 9 (Deflate64) is not supported";
    case Method::Bzip2:
        return "compression method 12 (bzip2) is not supported";
    case Method::Lzma:
        return "compression method 14 (LZMA) is not supported";
    case Method::Zstandard:
        return "compression method 93 (Zstandard) is not supported";
    case Method::Xz:
        return "compression method 95 (xz) is not supported";
    case Method::Ppmd:
        return "compression method 98 (PPMd) is not supported";
    default:
        return "compression method " + Num(e.CompressionMethod) + " is not supported";
    }
}

// One run's handlers and what they count.
class Run {
public:
    Run(TUnZipper& zip, const Options& o, RunContext& context)
        : FZip(zip), o(o), FContext(context), FSelection(o) {}

    void Assign();
    // Members chosen by the component, less those the tool left out.
    int32_t Expected() const { return FChosen - FLeftOut; }
    int32_t Unusable() const { return FUnsupported; }

private:
    void StartInfo(int32_t n, int64_t bytes);
    void Start(int32_t i, std::string& name, bool& skip);
    void End(int32_t i, const std::string& name);
    void Skipped(TSkipReason r, const std::string& name, int32_t i);
    void BadCrc(int32_t calc, int32_t stored, int32_t i);
    void BadPassword(int32_t i, std::string& password);
    void Between(); // a member is done, one way or another
    void CheckInterrupt() const {
        if (System::Interrupted())
            throw EInterrupted("interrupted");
    }
    // A line on standard error about one member.
    void Warn(const std::string& text) const {
        Terminal::ClearProgress();
        std::fflush(stdout);
        std::fprintf(stderr, "qbunzip: %s: %s\n", ShownText(o.Archive).c_str(), text.c_str());
    }
    // An output name as the user knows it: relative to the destination.
    std::string Shown(const std::string& name) const { return ShownOutput(FContext.DestDir, name); }
    std::string CreateFailure(const std::string& name) const;

    TUnZipper& FZip;
    const Options& o;
    RunContext& FContext;
    Selection FSelection;
    OverwritePrompt FOverwrite;
    DiskPrompt FDisk;
    std::map<int32_t, int> FPasswordAsks;
    bool FPasswordGiven = false;
    int32_t FChosen = 0, FLeftOut = 0, FUnsupported = 0;
    int64_t FTotalBytes = 0, FLeftOutBytes = 0;
};

void Run::Assign() {
    FPasswordGiven = o.HasPassword;
    FZip.OnStartUnZipInfo = [this](TUnZipper*, int32_t n, int64_t bytes, bool&) {
        StartInfo(n, bytes);
    };
    FZip.OnStartUnZip = [this](TUnZipper*, int32_t i, std::string& name, bool& skip) {
        Start(i, name, skip);
    };
    FZip.OnEndUnZip = [this](TUnZipper*, int32_t i, const std::string& name) { End(i, name); };
    FZip.OnSkippingFile = [this](TUnZipper*, TSkipReason r, const std::string& name, int32_t i,
                                 bool&) { Skipped(r, name, i); };
    FZip.OnBadCRC = [this](TUnZipper*, int32_t calc, int32_t stored, int32_t i) {
        BadCrc(calc, stored, i);
    };
    FZip.OnBadPassword = [this](TUnZipper*, int32_t i, std::string& password) {
        BadPassword(i, password);
    };
    FZip.OnHandleMessage = [this](TUnZipper*, int32_t id, const std::string& m1,
                                  const std::string& m2, uint32_t flags, int32_t& ret) {
        if (o.Trace)
            TraceLine("message\t" + Num(id) + "\t" + EscapeField(m1) + "\t" + EscapeField(m2) +
                      "\t" + Num(flags));
        ret = id == ZipMessage::InsertDisk ? FDisk.Answer(o, m1) : Answer(o, m1, flags, ret);
    };
    // The machine-readable run keeps the reader's own question (message 196).
    if (!o.Trace)
        FZip.OnPromptForOverwrite = [this](TUnZipper*, bool& overwrite, int32_t i,
                                           std::string& name) {
            overwrite = FOverwrite.Ask(o, StoredPath(FZip, i), name);
            FContext.Member = name; // a new name when the answer was to rename
            FContext.Replacing = Os::FileExists(name);
        };
    // The safe points of Ctrl-C: after a block is written, and the reader's
    // pump between members (inside one, the bytes so far must be on disk).
    FZip.OnFilePercentDone = [this](TUnZipper*, int32_t) {
        FContext.Writing = true;
        CheckInterrupt();
    };
    if (Terminal::ErrorIsTerminal() && !o.Quiet)
        FZip.OnTotalPercentDone = [this](TUnZipper*, int32_t percent) {
            // Members the tool leaves out still count in the reader's total
            // (in floating point: stated sizes may be near 2^63).
            const double left =
                double(std::max<int64_t>(1, ClampedDifference(FTotalBytes, FLeftOutBytes)));
            const double shown = percent * double(std::max<int64_t>(1, FTotalBytes)) / left;
            Terminal::Progress(int(std::min(100.0, shown)));
        };
    Os::SetMessagePumpHandler([this]() {
        if (FContext.Member.empty())
            CheckInterrupt();
    });
    FZip.OnUnZipComplete = [this](TUnZipper*, int32_t count) {
        Terminal::EndProgress();
        if (o.Trace)
            TraceLine("complete\t" + Num(count));
    };
}

void Run::StartInfo(int32_t n, int64_t bytes) {
    FChosen = n;
    FTotalBytes = bytes;
    if (o.Trace)
        TraceLine("info\t" + Num(n) + "\t" + Num(bytes));
}

void Run::Start(int32_t i, std::string& name, bool& skip) {
    CheckInterrupt();
    const TZipHeaderInfo& e = FZip.Entry(i);
    const std::string stored = StoredPath(FZip, i);
    std::string why = o.Trace ? std::string() : Unsupported(e);
    if (FSelection.Excluded(stored) || !why.empty()) {
        skip = true;
        ++FLeftOut;
        FLeftOutBytes = ClampedSum(FLeftOutBytes, e.UncompressedSize64());
        if (!why.empty()) {
            ++FUnsupported;
            Warn("skipped " + ShownPath(stored) + " (" + why + ")");
        }
        return;
    }
    if (o.Trace)
        TraceLine("start\t" + Num(i) + "\t" + EscapeField(name));
    FContext.Member = name;
    FContext.Writing = false;
    FContext.Replacing = Os::FileExists(name);
    Os::SetLastError(0); // the reason of a failure to come is the system's, not a stale one
}

void Run::Between() {
    FContext.Member.clear();
    FContext.Writing = false;
    FContext.Replacing = false;
    Os::SetLastError(0);
}

void Run::End(int32_t i, const std::string& name) {
    if (o.Trace) {
        TraceLine("end\t" + Num(i) + "\t" + EscapeField(name));
    } else if (o.Pipe) {
        // its bytes went out as they were decoded
    } else if (!o.Quiet) {
        Terminal::ClearProgress();
        if (o.Test)
            std::printf("    testing: %s   OK\n", ShownPath(StoredPath(FZip, i)).c_str());
        else
            std::printf("%s %s\n",
                        FZip.Entry(i).CompressionMethod == ZipFormat::Method::Stored
                            ? " extracting:"
                            : "  inflating:",
                        Shown(name).c_str());
    }
    Between();
}

void Run::Skipped(TSkipReason r, const std::string& name, int32_t i) {
    if (o.Trace) {
        TraceLine("skip\t" + Num(r) + "\t" + EscapeField(name) + "\t" + Num(i));
    } else {
        const std::string prefix = FContext.DestDir + "\\";
        const bool inside = name.compare(0, prefix.size(), prefix) == 0;
        std::string why;
        switch (r) {
        case skipBadPassword:
            why = FPasswordGiven ? "incorrect password"
                                 : "a password is needed (-P, or a terminal to ask on)";
            break;
        case skipNotOverwritten:
            why = "exists; not replaced";
            break;
        case skipCannotCreate:
            why = inside ? CreateFailure(name) : "unsafe path: it leads outside the destination";
            break;
        default:
            why = "skipped";
            break;
        }
        Warn("skipped " + (inside ? Shown(name) : ShownPath(StoredPath(FZip, i))) + " (" + why +
             ")");
    }
    Between();
}

// The reader creates missing folders without a word; when that failed, the
// file's own failure only says that its folder is missing.
std::string Run::CreateFailure(const std::string& name) const {
    std::string folder = ExcludeTrailingBackslash(ExtractFilePath(name));
    std::string reason = System::ErrorText(Os::LastError());
    if (Os::DirectoryExists(folder)) {
        std::string mount = System::WhyNotWritable(folder); // more precise where it tells
        if (!mount.empty())
            reason = mount;
        else if (System::DiskFull(folder)) // Windows may have lost the error by now
            reason = System::ErrorText(Os::errDiskFull);
        return "cannot create" + (reason.empty() ? "" : ": " + reason);
    }
    std::string existing = folder;
    while (existing.size() > FContext.DestDir.size() && !Os::DirectoryExists(existing))
        existing = ExcludeTrailingBackslash(ExtractFilePath(existing));
    reason = System::WhyNotWritable(existing);
    if (reason.empty() && System::DiskFull(existing))
        reason = System::ErrorText(Os::errDiskFull);
    return "cannot create its folder " + Shown(folder) + (reason.empty() ? "" : ": " + reason);
}

void Run::BadCrc(int32_t calc, int32_t stored, int32_t i) {
    if (o.Trace)
        TraceLine("badcrc\t" + Hex(uint32_t(calc), 8) + "\t" + Hex(uint32_t(stored), 8) + "\t" +
                  Num(i));
    else
        Warn(ShownPath(StoredPath(FZip, i)) + ": bad CRC " + Hex(uint32_t(calc), 8) +
             " (should be " + Hex(uint32_t(stored), 8) + ")" +
             (FContext.NoFiles ? "" : ", not kept"));
    Between();
}

// Asks at most three times per member; the same password back skips it.
void Run::BadPassword(int32_t i, std::string& password) {
    if (o.Trace)
        TraceLine("badpassword\t" + Num(i));
    int& asks = FPasswordAsks[i];
    if (asks >= 3)
        return;
    const std::string stored = ShownPath(StoredPath(FZip, i));
    if (!o.Trace && !password.empty() && Terminal::InputIsTerminal())
        Warn("incorrect password for " + stored);
    std::string typed;
    if (Terminal::AskHidden("Password for " + stored + ": ", typed)) {
        ++asks;
        password = typed;
        FPasswordGiven = true;
    }
    CheckInterrupt();
}

// -p: each member goes to standard output as it is decoded. A reader of
// standard output that went away (qbunzip -p ... | head) ends the run:
// nothing more can reach it.
class StandardOutputSink final : public TMemberSink {
public:
    int32_t Write(const uint8_t* Data, int32_t Count) override {
        if (std::fwrite(Data, 1, size_t(Count), stdout) != size_t(Count) ||
            std::fflush(stdout) != 0)
            throw EOutputClosed("cannot write to standard output");
        return Count;
    }
};

int Summary(const Options& o, int32_t written, const Run& run, bool unmatched) {
    const int32_t expected = run.Expected() + run.Unusable();
    const bool complete = written == run.Expected() && run.Unusable() == 0;
    if (o.Test && !o.Trace) {
        const std::string archive = ShownText(o.Archive);
        if (complete)
            std::printf("No errors detected in %d member%s of %s.\n", written,
                        written == 1 ? "" : "s", archive.c_str());
        else
            std::printf("%d of %d members failed the test in %s.\n", expected - written, expected,
                        archive.c_str());
    }
    return complete && !unmatched ? Exit::Done : Exit::Partly;
}

} // namespace

int ExtractArchive(TUnZipper& zip, const Options& o, RunContext& context) {
    // -t and -p write no file: members are decoded into a sink, folder
    // entries are not chosen, and a stored path that leads outside is read too.
    TCrcSink crcOnly;
    StandardOutputSink standardOutput;
    if (o.Test || o.Pipe) {
        zip.SetMemberSink(o.Pipe ? static_cast<TMemberSink*>(&standardOutput) : &crcOnly);
        zip.RecreateDirs = false;
        context.NoFiles = true;
    }
    if (o.Pipe)
        System::BinaryStandardOutput();
    context.DestDir = zip.DestDir();
    Run run(zip, o, context);
    run.Assign();
    struct PumpGuard { // the handler refers to the run
        ~PumpGuard() { Os::SetMessagePumpHandler(nullptr); }
    } pumpGuard;
    for (const std::string& p : o.Patterns)
        zip.FilesList().Add(p);
    zip.DoAll = o.Patterns.empty();
    zip.ReadDirectory();
    if (!o.Trace && !o.Quiet && !o.Pipe)
        std::printf("Archive:  %s\n", ShownText(o.Archive).c_str());
    const bool unmatched = Selection(o).ReportUnmatched(zip);
    int32_t written = zip.UnZip();
    return Summary(o, written, run, unmatched);
}
