#include "Report.h"

#include "System.h"
#include "Terminal.h"
#include "Text.h"

#include "base/Os.h"
#include "unzip/ZipExceptions.h"

#include <cctype>
#include <cstdio>

namespace {

template <typename E> bool Is(const Exception& e) {
    return dynamic_cast<const E*>(&e) != nullptr;
}

std::string WithReason(const std::string& text, uint32_t code) {
    std::string reason = System::ErrorText(code);
    return reason.empty() ? text : text + ": " + reason;
}

// The member's output name as the user knows it: relative to the destination.
std::string ShownMember(const RunContext& run) {
    return ShownOutput(run.DestDir, run.Member);
}

std::string HumanText(const Exception& e, const RunContext& run, uint32_t code) {
    const std::string member = run.Member.empty() ? std::string() : ShownMember(run);
    // (A missing end record reaches a person as ENotAZipFile: see ConfigureReader.)
    if (Is<EIncompleteZip>(e) || Is<ENotAZipFile>(e) || Is<EBadZipFile>(e))
        return "not a ZIP archive, or cut short";
    if (Is<ECantWriteUCF>(e)) {
        // Windows forgets the write's error in the calls that cut the file.
        if (code == 0 && System::DiskFull(run.DestDir))
            code = Os::errDiskFull;
        return WithReason("cannot write " + member, code);
    }
    if (Is<EFatalUnzipError>(e))
        return (member.empty() ? "" : member + ": ") +
               "the archive ends inside the data (cut short)";
    if (const auto* io = dynamic_cast<const EInOutError*>(&e))
        return WithReason((member.empty() ? "" : member + ": ") + "read error",
                          uint32_t(io->ErrorCode()));
    if (Is<EZCompressionError>(e))
        return (member.empty() ? "" : member + ": ") + "damaged compressed data";
    if (Is<EFOpenError>(e) || Is<EFCreateError>(e)) {
        std::string m = e.Message();
        // The name as it was typed: the tool made it absolute.
        const std::string here = Os::GetCurrentDir() + System::PathSeparator;
        const size_t at = m.find(here);
        if (at != std::string::npos)
            m.erase(at, here.size());
        if (!m.empty())
            m[0] = char(std::tolower(static_cast<unsigned char>(m[0])));
        return WithReason(ShownText(m), code);
    }
    return ShownText(e.Message());
}

// The member's file was being written when the run broke off.
bool BrokeOffWriting(const Exception& e, const RunContext& run) {
    return !run.NoFiles && !run.Member.empty() && (run.Writing || Is<ECantWriteUCF>(e));
}

// What a member broken off left, as it is: a file it was to replace stays as
// it was (the new one was written beside it and is gone); a new file holds
// what was written.
std::string WhatWasLeft(const RunContext& run) {
    return ShownMember(run) + (run.Replacing ? " was kept as it was (nothing was replaced)"
                                             : " was left incomplete (cut to what was written)");
}

} // namespace

int ReportError(const Exception& e, const Options* o, const RunContext& run) {
    const uint32_t code = Os::LastError();
    Terminal::ClearProgress();
    if (!o) { // the command line itself
        std::fprintf(stderr, "qbunzip: %s\n", ShownText(e.Message()).c_str());
        return Exit::Error;
    }
    if (o->MachineOutput()) {
        if (o->Trace)
            std::printf("error\t%s\t%s\n", e.ClassName(), EscapeField(e.Message()).c_str());
        std::fflush(stdout);
        // Standard error is a person's also here: the trace on standard output is the machine's.
        std::fprintf(stderr, "qbunzip: %s: %s\n", e.ClassName(), ShownText(e.Message()).c_str());
        return Exit::Error;
    }
    std::fflush(stdout);
    const bool namesFile = Is<EFOpenError>(e) || Is<EFCreateError>(e);
    std::fprintf(stderr, "qbunzip: %s%s\n", namesFile ? "" : (ShownText(o->Archive) + ": ").c_str(),
                 HumanText(e, run, code).c_str());
    if (BrokeOffWriting(e, run))
        std::fprintf(stderr, "qbunzip: %s\n", WhatWasLeft(run).c_str());
    return Exit::Error;
}

int ReportInterrupted(const Options& o, const RunContext& run) {
    Terminal::ClearProgress();
    std::fflush(stdout);
    if (run.Writing && !run.NoFiles)
        std::fprintf(stderr, "qbunzip: interrupted: %s\n", WhatWasLeft(run).c_str());
    else
        std::fprintf(stderr, "qbunzip: %s: interrupted\n", ShownText(o.Archive).c_str());
    return Exit::Interrupted;
}
