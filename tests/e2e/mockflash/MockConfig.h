// How a test steers the stand-in control: environment variables, which Wine
// passes from the harness to every program of the prefix.
//   QB_MOCKFLASH_VERSION    the value FlashVersion reports (C syntax, e.g.
//                           0x00020000); default 0x000A0000, version 10.0
//   QB_MOCKFLASH_PLAY_FAIL  when set, Play fails with this text as the
//                           exception's description
//   QB_MOCKFLASH_PROBE      files whose existence Movie and Play record
//                           (Probe.h)
#pragma once

#include <string>

namespace mockflash {

long ReportedVersion();
bool PlayFails(std::string& description);

} // namespace mockflash
