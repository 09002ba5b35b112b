// Whether given files exist at the moment of a call: the harness names them
// in QB_MOCKFLASH_PROBE (paths separated by ";"), and each call that probes
// logs one line per path:  probe <when> <path> exists|missing
// This shows the order of the host's own file work around the calls (for
// example that an archive still exists when the movie is set).
#pragma once

namespace mockflash {

void LogProbes(const char* when);

} // namespace mockflash
