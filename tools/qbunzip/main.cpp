// qbunzip: the command-line front end of the ZIP reader.
#include "Commands.h"
#include "Options.h"
#include "Report.h"
#include "SplitNames.h"
#include "System.h"

#include "base/Exception.h"
#include "base/Os.h"
#include "base/ShownText.h"
#include "base/Version.h"
#include "unzip/BookTrailer.h"
#include "unzip/UnZipper.h"

#include <cstdio>
#include <string>

namespace {

bool IsAbsolute(const std::string& p) {
    return (!p.empty() && (p[0] == '\\' || p[0] == '/')) || (p.size() >= 2 && p[1] == ':');
}

// Part names are built from the archive's full name, and the reader never
// creates a folder of two characters or fewer: both paths are made absolute.
std::string FullPath(const std::string& p) {
    return IsAbsolute(p) ? p : Os::GetCurrentDir() + System::PathSeparator + p;
}

} // namespace

void ConfigureReader(TUnZipper& zip, const Options& o) {
    zip.BlockMode = o.Block;
    zip.SortMode = o.Sort;
    zip.IncompleteZipMode = o.Incomplete;
    zip.OEMConvert = o.Oem;
    zip.KeepZipOpen = o.KeepOpen;
    zip.RecreateDirs = !o.Junk;
    zip.OverwriteMode = o.Overwrite;
    zip.RetainAttributes = !o.NoAttributes;
    if (o.HasRootDir)
        zip.SetRootDir(o.RootDir);
    if (o.HasPassword)
        zip.SetPassword(o.Password);
    zip.SetDestDir(o.DestDir.empty() ? Os::GetCurrentDir() : FullPath(o.DestDir));
    zip.SetZipName(FullPath(o.Archive));
    UseSplitPartNames(zip, FullPath(o.Archive));
    // A file without an end record is no archive to a person: an error at
    // once, for the listing as for extraction, instead of an empty catalogue.
    // The machine-readable modes keep the reader's own answer.
    if (!o.MachineOutput())
        zip.OnInCompleteZip = [](TUnZipper*, TIncompleteZipMode& mode) {
            if (mode == izAssumeMulti)
                mode = izAssumeNotAZip;
        };
}

// A command line that asks for machine-readable output keeps its one error
// line on standard error even when the rest of it cannot be read (and, as
// before, no trace line for it).
Options MachineFallback(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i)
        o.Tsv |= std::string(argv[i]) == "--trace" || std::string(argv[i]) == "--tsv";
    return o;
}

int main(int argc, char** argv) {
    Options o = MachineFallback(argc, argv);
    const Options* parsed = o.MachineOutput() ? &o : nullptr; // null: a plain message
    RunContext run;
    try {
        o = ParseOptions(argc, argv);
        parsed = &o;
        if (o.ShowVersion) {
            std::printf("qbunzip %s\n", QB_VERSION);
            return Exit::Done;
        }
        if (o.ShowHelp) {
            PrintHelp();
            return Exit::Done;
        }
        System::CatchInterrupts();
        // The reader's pump runs in its long loops (the directory, the
        // choice of members, every input block): there Ctrl-C ends the run.
        Os::SetMessagePumpHandler([]() {
            if (System::Interrupted())
                throw EInterrupted("interrupted");
        });
        TUnZipper zip(nullptr);
        ConfigureReader(zip, o);
        // A book executable's payload is read where it lies.
        zip.SetArchiveWindow(BookPayloadWindow(FullPath(o.Archive)));
        return o.List ? ListArchive(zip, o, run) : ExtractArchive(zip, o, run);
    } catch (const EInterrupted&) {
        return ReportInterrupted(o, run);
    } catch (const Exception& e) {
        return ReportError(e, parsed, run);
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "qbunzip: %s\n", ShownText(e.what()).c_str());
        return Exit::Error;
    }
}
