// qbunzip extraction: the component's run with the handlers a user of an
// unzip tool expects, and the machine-readable trace.
#include "Commands.h"
#include "DiskPrompt.h"
#include "Terminal.h"
#include "Text.h"

#include "base/Os.h"
#include "unzip/UnZipper.h"

#include <cinttypes>
#include <cstdio>
#include <memory>
#include <string>

namespace {

void TraceLine(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

std::string Num(int64_t v) { return std::to_string(v); }

// The answer to a message box: --answer, the terminal, or the default.
int32_t Answer(const Options& o, const std::string& text, uint32_t flags, int32_t fallback) {
    if (o.Answer)
        return o.Answer;
    std::string reply;
    switch (flags & 0x0F) {
    case Os::mbYesNo:
        if (Terminal::Ask(text + " [y/N] ", reply))
            return (!reply.empty() && (reply[0] == 'y' || reply[0] == 'Y')) ? Os::idYes : Os::idNo;
        break;
    case Os::mbOkCancel:
        if (Terminal::Ask(text + " [Enter = OK, c = Cancel] ", reply))
            return (!reply.empty() && (reply[0] == 'c' || reply[0] == 'C')) ? Os::idCancel : Os::idOk;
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

void AssignHandlers(TUnZipper& zip, const Options& o, int32_t& chosen) {
    zip.OnStartUnZipInfo = [&, o](TUnZipper*, int32_t n, int64_t bytes, bool&) {
        chosen = n;
        if (o.Trace)
            TraceLine("info\t" + Num(n) + "\t" + Num(bytes));
    };
    zip.OnStartUnZip = [o](TUnZipper*, int32_t i, std::string& name, bool&) {
        if (o.Trace)
            TraceLine("start\t" + Num(i) + "\t" + EscapeField(name));
    };
    zip.OnEndUnZip = [o](TUnZipper* z, int32_t i, const std::string& name) {
        if (o.Trace) {
            TraceLine("end\t" + Num(i) + "\t" + EscapeField(name));
        } else if (!o.Quiet) {
            Terminal::ClearProgress();
            bool stored = z->Entry(i).CompressionMethod == 0;
            std::printf("%s %s\n", stored ? " extracting:" : "  inflating:", name.c_str());
        }
    };
    zip.OnSkippingFile = [o](TUnZipper*, TSkipReason r, const std::string& name, int32_t i, bool&) {
        static const char* why[] = {"bad password", "not overwritten", "", "cannot create"};
        if (o.Trace)
            TraceLine("skip\t" + Num(r) + "\t" + EscapeField(name) + "\t" + Num(i));
        else {
            Terminal::ClearProgress();
            std::fprintf(stderr, "qbunzip: skipped %s (%s)\n", name.c_str(), why[r & 3]);
        }
    };
    zip.OnBadCRC = [o](TUnZipper* z, int32_t calc, int32_t stored, int32_t i) {
        if (o.Trace)
            TraceLine("badcrc\t" + Hex(uint32_t(calc), 8) + "\t" + Hex(uint32_t(stored), 8) + "\t" + Num(i));
        else {
            Terminal::ClearProgress();
            const TZipHeaderInfo& e = z->Entry(i);
            std::fprintf(stderr, "qbunzip: %s%s: bad CRC %s (should be %s)\n", e.Directory().c_str(),
                         e.FileName().c_str(), Hex(uint32_t(calc), 8).c_str(),
                         Hex(uint32_t(stored), 8).c_str());
        }
    };
    zip.OnBadPassword = [o](TUnZipper* z, int32_t i, std::string& password) {
        if (o.Trace)
            TraceLine("badpassword\t" + Num(i));
        const TZipHeaderInfo& e = z->Entry(i);
        std::string typed;
        if (Terminal::AskHidden("Password for " + e.Directory() + e.FileName() + ": ", typed))
            password = typed; // without a terminal the same password comes back: skipped
    };
    auto disk = std::make_shared<DiskPrompt>();
    zip.OnHandleMessage = [o, disk](TUnZipper*, int32_t id, const std::string& m1,
                                    const std::string& m2, uint32_t flags, int32_t& ret) {
        if (o.Trace)
            TraceLine("message\t" + Num(id) + "\t" + EscapeField(m1) + "\t" + EscapeField(m2) +
                      "\t" + Num(flags));
        ret = id == ZipMessage::InsertDisk ? disk->Answer(o, m1) : Answer(o, m1, flags, ret);
    };
    if (Terminal::ErrorIsTerminal() && !o.Quiet)
        zip.OnTotalPercentDone = [](TUnZipper*, int32_t percent) { Terminal::Progress(percent); };
    zip.OnUnZipComplete = [o](TUnZipper*, int32_t count) {
        Terminal::EndProgress();
        if (o.Trace)
            TraceLine("complete\t" + Num(count));
    };
}

} // namespace

int ExtractArchive(TUnZipper& zip, const Options& o) {
    int32_t chosen = 0;
    AssignHandlers(zip, o, chosen);
    for (const std::string& p : o.Patterns)
        zip.FilesList().Add(p);
    zip.DoAll = o.Patterns.empty();
    zip.ReadDirectory();
    int32_t written = zip.UnZip();
    return written == chosen ? 0 : 1;
}
