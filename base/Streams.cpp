/*
 * Implements stream transfers over OS file handles and turns failures into exceptions. The buffer
 * calls of TStream go through the virtual Read and Write, which THandleStream passes to the OS.
 * TFileStream opens the handle, then keeps it twice: FHandle for input and output, FFile for
 * ownership.
 */
#include "base/Streams.h"

#include "base/Exception.h"

void TStream::SetSize(int64_t) {}

int64_t TStream::Size() {
    int64_t pos = Seek(0, soCurrent);
    int64_t size = Seek(0, soEnd);
    Seek(pos, soBeginning);
    return size;
}

void TStream::ReadBuffer(void* buffer, int32_t count) {
    // Makes a single Read call, so a partial result raises even if more data could follow.
    if (count != 0 && Read(buffer, count) != count)
        throw EStreamError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int32_t count) {
    if (count != 0 && Write(buffer, count) != count)
        throw EStreamError("Stream write error");
}

// A read that fails is an error with the system's code, never the end of
// the data: a member cut by a vanished medium must not pass for a short one.
int32_t THandleStream::Read(void* buffer, int32_t count) {
    int32_t n = Os::FileRead(FHandle, buffer, count);
    if (n < 0)
        throw EInOutError(int(Os::LastError()));
    return n;
}

int32_t THandleStream::Write(const void* buffer, int32_t count) {
    int32_t n = Os::FileWrite(FHandle, buffer, count);
    // A failed write counts as zero bytes, which WriteBuffer then reports as a short transfer.
    return n < 0 ? 0 : n;
}

int64_t THandleStream::Seek(int64_t offset, int origin) {
    return Os::FileSeek(FHandle, offset, origin);
}

void THandleStream::SetSize(int64_t newSize) {
    // The seek must come first, because FileTruncate is given no size and cuts at the current
    // position.
    if (Os::FileSeek(FHandle, newSize, soBeginning) < 0 || !Os::FileTruncate(FHandle))
        throw EStreamError("Stream size error");
}

TFileStream::TFileStream(const std::string& fileName, uint16_t mode)
    : THandleStream(Os::InvalidHandle), FFileName(fileName) {
    if (mode == fmCreate || mode == fmCreateNew) {
        FHandle = mode == fmCreate ? Os::FileCreate(fileName) : Os::FileCreateNew(fileName);
        if (FHandle == Os::InvalidHandle)
            RaiseFCreateError(fileName);
    } else {
        FHandle = Os::FileOpen(fileName, mode);
        if (FHandle == Os::InvalidHandle)
            RaiseFOpenError(fileName);
    }
    // Ownership starts only after a successful open, so the raising paths above leave nothing to
    // close.
    FFile = Os::OwnedFile(FHandle);
}

TFileStream::~TFileStream() = default; // the owned file closes itself

void TFileStream::Close() {
    // Cleared before the close, so that even when it raises, later calls cannot reach a handle
    // number the system may have reused.
    FHandle = Os::InvalidHandle;
    if (!FFile.Close())
        throw EInOutError(int(Os::LastError()));
}
