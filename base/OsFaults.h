// The backends' side of the injected failures of Os.h: each check runs the
// installed hook, leaves its error code in LastError() and tells whether the
// call must fail.
#pragma once

#include "base/Os.h"

namespace Os::Faults {

bool OpenFails(const std::string& path);
bool ReadFails(FileHandle h);
bool SetDateFails(FileHandle h);
bool SetAttrFails(const std::string& path);
bool CloseFails(FileHandle h);
bool TruncateFails(FileHandle h);
// The bytes of count the write may pass on; -1 when it must fail.
int32_t WritableCount(FileHandle h, int32_t count);

} // namespace Os::Faults
