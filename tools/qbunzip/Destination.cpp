#include "Destination.h"

#include "Commands.h"
#include "System.h"
#include "Text.h"

#include "base/Folders.h"
#include "base/Os.h"
#include "base/Strings.h"

namespace {

// The folder a path lies in; the path itself when it has none. Both
// separators end a folder part here (the tool makes paths with '/').
std::string ParentFolder(const std::string& path) {
    std::string parent = ExtractFilePath(path);
    while (parent.size() > 1 && (parent.back() == '\\' || parent.back() == '/'))
        parent.pop_back();
    return parent.empty() ? path : parent;
}

} // namespace

std::string WhyCannotCreateIn(const std::string& existing, uint32_t lastError) {
    std::string reason = System::WhyNotWritable(existing);
    if (reason.empty() && System::DiskFull(existing)) // Windows may have lost the error by now
        reason = System::ErrorText(Os::errDiskFull);
    return reason.empty() ? System::ErrorText(lastError) : reason;
}

void MakeDestination(const std::string& dest, const std::string& typed) {
    if (Os::DirectoryExists(dest))
        return;
    const std::string shown = "-d " + ShownText(typed.empty() ? "." : typed);
    if (Os::GetEntryKind(dest) != Os::ekNone)
        throw EDestination(shown + ": not a folder");
    Os::SetLastError(0);
    if (MakeFolders(dest))
        return;
    const uint32_t code = Os::LastError();
    // The reason lies with the nearest part of the path that is there: a
    // folder that takes nothing, or a file where a folder belongs.
    std::string at = ParentFolder(dest);
    while (Os::GetEntryKind(at) == Os::ekNone && ParentFolder(at).size() < at.size())
        at = ParentFolder(at);
    const std::string reason = Os::DirectoryExists(at) ? WhyCannotCreateIn(at, code)
                                                       : System::ErrorText(Os::errPathNotFound);
    throw EDestination(shown + ": cannot create" + (reason.empty() ? "" : ": " + reason));
}
