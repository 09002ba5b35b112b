/*
 * Keeps one shared set of optional hooks and lets them make a file operation report failure or
 * write fewer bytes than asked.
 */
#include "base/OsFaults.h"

#include <utility>

namespace Os {
namespace {

FileFaults gFaults;

// No hook, or a code of 0, lets the call go on; a nonzero code is stored as the last error.
template <class Hook, class Arg> bool Fails(const Hook& hook, const Arg& arg) {
    if (!hook)
        return false;
    const uint32_t code = hook(arg);
    if (code != 0)
        SetLastError(code);
    return code != 0;
}

} // namespace

void SetFileFaults(FileFaults faults) {
    gFaults = std::move(faults);
}

namespace Faults {

bool OpenFails(const std::string& path) {
    return Fails(gFaults.open, path);
}
bool ReadFails(FileHandle h) {
    return Fails(gFaults.read, h);
}
bool SetDateFails(FileHandle h) {
    return Fails(gFaults.setDate, h);
}
bool SetAttrFails(const std::string& path) {
    return Fails(gFaults.setAttr, path);
}
bool CloseFails(FileHandle h) {
    return Fails(gFaults.close, h);
}
bool TruncateFails(FileHandle h) {
    return Fails(gFaults.truncate, h);
}

int32_t WritableCount(FileHandle h, int32_t count) {
    if (!gFaults.write || count < 0)
        return count;
    // The hook can shorten a write but not lengthen it: for a count of 100, 40 gives 40 and 500
    // gives 100.
    const int32_t n = gFaults.write(h, count);
    if (n < 0) {
        SetLastError(errDiskFull);
        return -1;
    }
    return n < count ? n : count;
}

} // namespace Faults
} // namespace Os
