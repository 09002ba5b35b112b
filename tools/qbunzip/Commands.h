// The things qbunzip does, and what a run leaves for the error report.
#pragma once

#include "Options.h"

#include "base/Exception.h"

#include <string>

class TUnZipper;

// Raised at the next safe point after Ctrl-C (or SIGTERM, Ctrl-Break).
QB_DECLARE_EXCEPTION(EInterrupted, EAbort)
// Raised by -p when standard output no longer takes bytes.
QB_DECLARE_EXCEPTION(EOutputClosed, Exception)

// What the one place that reports errors needs to know of the run.
struct RunContext {
    std::string DestDir;  // as the reader holds it (no trailing '\')
    std::string Member;   // output name of the member being decoded, empty between members
    bool Writing = false; // Member's file holds bytes written by this run
    // A file stood at Member's name: the member is written beside it and
    // renamed over it once it passed, so a failure leaves that file as it was.
    bool Replacing = false;
    bool NoFiles = false; // -t, -p: members are decoded into a sink, no file is written
};

// Sets the properties the options name, before anything is read.
void ConfigureReader(TUnZipper& zip, const Options& o);
int ListArchive(TUnZipper& zip, const Options& o, RunContext& run);
int ExtractArchive(TUnZipper& zip, const Options& o, RunContext& run);
