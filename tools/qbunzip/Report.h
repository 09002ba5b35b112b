// The one place where a run that ended by an exception is reported, and
// the exit codes.
#pragma once

#include "Commands.h"

#include <exception>

namespace Exit {
constexpr int Done = 0;   // every chosen member written (tested, listed)
constexpr int Partly = 1; // a member skipped or failed, or a pattern matched nothing
constexpr int Error = 2;  // the archive could not be read, or a bad command line
constexpr int Interrupted = 130;
// -p into a pipe whose reader went away, where no SIGPIPE ended the program:
// the code a POSIX shell gives a program that SIGPIPE ended (128 + 13).
constexpr int OutputClosed = 141;
} // namespace Exit

// o is null for an error of the command line. Machine-readable modes: "qbunzip: <class>: <message>"
// (and the trace's error line). Otherwise a sentence with the archive, the member and the system's
// reason. Returns the exit code.
int ReportError(const Exception& e, const Options* o, const RunContext& run);
// The line that names the member left incomplete, if any.
int ReportInterrupted(const Options& o, const RunContext& run);
