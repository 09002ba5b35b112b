#include "unzip/BookPayloadCopy.h"

#include "base/Exception.h"
#include "base/Os.h"
#include "base/Streams.h"
#include "unzip/BookTrailer.h"

namespace {

// Created empty and exclusively, so that nothing standing at the name (a
// file of another run, a link planted in a shared temporary folder) is
// opened: a name that is taken is skipped. Readable by its owner only: the
// book's content is nobody else's business while it lies there.
std::string CreateFreeFile(const std::string& base) {
    for (int n = 0;; ++n) {
        std::string name = base + (n ? "." + std::to_string(n) : "") + ".zip";
        Os::FileHandle h = Os::FileCreateNew(name, true);
        if (h != Os::InvalidHandle) {
            Os::FileClose(h);
            return name;
        }
        // Read at once: raising an exception may change the system's last error.
        const uint32_t error = Os::LastError();
        const bool taken = error == Os::errFileExists || error == Os::errAlreadyExists ||
                           Os::DirectoryExists(name);
        if (!taken || n >= 999)
            TFileStream(name, fmCreateNew); // raises the error that names the file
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
