#include "unzip/BookPayloadCopy.h"

#include "base/Exception.h"
#include "base/FreeFile.h"
#include "base/Os.h"
#include "base/Streams.h"
#include "unzip/BookTrailer.h"

TBookPayloadCopy::TBookPayloadCopy(const std::string& bookFile, const std::string& tempBase) {
    TFileStream book(bookFile, Os::fmOpenRead | Os::fmShareDenyWrite);
    int64_t offset = FindBookPayload(book);
    if (offset <= 0)
        return;
    // Created exclusively, readable by its owner only: the book's content is
    // nobody else's business while it lies in a shared temporary folder.
    FPath = CreateFreeFile(tempBase, ".zip", true);
    FGuard = std::make_unique<TRemoveOnInterrupt>(FPath);
    FOffset = offset;
    FSize = BookPayloadSize(book, offset);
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
