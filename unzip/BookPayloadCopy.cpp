#include "unzip/BookPayloadCopy.h"

#include "base/Exception.h"
#include "base/Os.h"
#include "base/Streams.h"
#include "unzip/BookTrailer.h"

namespace {

// Created empty and exclusively, so that nothing standing at the name (a
// file of another run, a link planted in a shared temporary folder) is
// opened: a name that is taken is skipped.
std::string CreateFreeFile(const std::string& base) {
    for (int n = 0;; ++n) {
        std::string name = base + (n ? "." + std::to_string(n) : "") + ".zip";
        try {
            TFileStream created(name, fmCreateNew);
            return name;
        } catch (const EFCreateError&) {
            // Whether the name is taken is asked of the name itself: the
            // system's error code does not outlive the raise on Windows.
            if (n >= 999 || Os::GetEntryKind(name) == Os::ekNone)
                throw;
        }
    }
}

} // namespace

TBookPayloadCopy::TBookPayloadCopy(const std::string& bookFile, const std::string& tempBase) {
    TFileStream book(bookFile, Os::fmOpenRead | Os::fmShareDenyWrite);
    int64_t offset = FindBookPayload(book);
    if (offset <= 0)
        return;
    FPath = CreateFreeFile(tempBase);
    FGuard = std::make_unique<TRemoveOnInterrupt>(FPath);
    FOffset = offset;
    FSize = book.Size() - kTrailerLength - offset;
    try {
        CopyBookPayload(book, offset, FPath);
    } catch (...) {
        Os::DeleteFile(FPath); // no destructor runs for a constructor that raises
        throw;
    }
}

TBookPayloadCopy::~TBookPayloadCopy() {
    if (!FPath.empty())
        Os::DeleteFile(FPath); // the reader has closed it by now; nothing to report
}
