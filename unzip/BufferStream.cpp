#include "unzip/BufferStream.h"

#include "base/Exception.h"
#include "base/Format.h"

#include <algorithm>
#include <cstring>

// --- TS_BufferStream -----------------------------------------------------------

namespace {

int32_t CheckedSize(int32_t BufSize) {
    // A buffer without room would make every write loop for ever.
    if (BufSize < 1)
        throw EStreamError(Format("Invalid buffer size (%d)", {BufSize}));
    return BufSize;
}

} // namespace

TS_BufferStream::TS_BufferStream(TStream* Stream, int32_t BufSize)
    : FStream(Stream), FBuffer(new uint8_t[CheckedSize(BufSize)]), FCurrent(nullptr),
      FEnd(FBuffer.get() + BufSize), FBufSize(BufSize) {}

TS_BufferStream::~TS_BufferStream() {
    FinishBuffer();
}

void TS_BufferStream::FinishBuffer() noexcept {
    try {
        if (FState == bsWriting)
            DrainBuffer(); // nobody is left to hear of a failure
        if (FFlushOnDestroy && FWritten) {
            if (auto* handleStream = dynamic_cast<THandleStream*>(FStream))
                Os::FileFlush(handleStream->Handle());
        }
    } catch (...) {
        // A notification handler or the underlying stream raised; a destructor cannot.
    }
    FFlushOnDestroy = false; // once is enough when an owner finishes early
}

int64_t TS_BufferStream::BufferOffset() const {
    switch (FState) {
    case bsReading:
        return FCurrent - FEnd;
    case bsWriting:
        return FCurrent - FBuffer.get();
    default:
        return 0;
    }
}

int64_t TS_BufferStream::StreamPosition() {
    if (FStreamPosition < 0)
        FStreamPosition = FStream->Seek(0, soCurrent);
    return FStreamPosition;
}

// A transfer moved the underlying stream by Done bytes; a short one may have
// moved it by more than it reports (a read failing half-way), so the
// position is asked again next time.
void TS_BufferStream::Moved(int64_t Requested, int64_t Done) {
    FStreamPosition = FStreamPosition >= 0 && Done == Requested ? FStreamPosition + Done : -1;
}

bool TS_BufferStream::RefillBuffer() {
    int32_t n = std::max(FStream->Read(FBuffer.get(), FBufSize), 0);
    Moved(FBufSize, n);
    FCurrent = FBuffer.get();
    FEnd = FBuffer.get() + n;
    FState = n > 0 ? bsReading : bsIdle;
    BufferRefilled();
    return n > 0;
}

bool TS_BufferStream::DrainBuffer() {
    bool complete = true;
    if (FCurrent != nullptr && FCurrent > FBuffer.get()) {
        auto pending = int32_t(FCurrent - FBuffer.get());
        const int32_t written = FStream->Write(FBuffer.get(), pending);
        Moved(pending, written);
        complete = written == pending;
    }
    FCurrent = FBuffer.get();
    FState = bsIdle;
    BufferDrained();
    return complete;
}

int32_t TS_BufferStream::Read(void* Buffer, int32_t Count) {
    if (FState != bsReading) {
        // Pending bytes belong in front of what is read next; losing them
        // silently would turn accepted writes into lost data.
        if (FState == bsWriting && !DrainBuffer())
            throw EStreamError("Stream write error");
        FCurrent = FEnd = FBuffer.get(); // empty: the first byte comes from the stream
    }
    auto* out = static_cast<uint8_t*>(Buffer);
    int32_t done = 0;
    while (Count > 0) {
        if (FCurrent == FEnd && !RefillBuffer())
            break;
        auto n = int32_t(std::min<int64_t>(FEnd - FCurrent, Count));
        std::memcpy(out + done, FCurrent, size_t(n));
        FCurrent += n;
        done += n;
        Count -= n;
    }
    return done;
}

int32_t TS_BufferStream::Write(const void* Buffer, int32_t Count) {
    FWritten = true;
    if (FState != bsWriting) {
        // Fetched but undelivered bytes are dropped: the write goes where the reader stands.
        if (FState == bsReading && FCurrent != FEnd) {
            const int64_t at = FStream->Seek(FCurrent - FEnd, soCurrent);
            FStreamPosition = at >= 0 ? at : -1;
        }
        FCurrent = FBuffer.get();
        FEnd = FBuffer.get() + FBufSize;
        FState = bsIdle;
    }
    auto* in = static_cast<const uint8_t*>(Buffer);
    int32_t taken = 0;
    while (Count > 0) {
        if (FCurrent == FBuffer.get() && Count >= FBufSize) {
            // A whole buffer's worth into an empty buffer: handed on as the
            // drain of a full buffer would, without copying it in first.
            const int32_t written = FStream->Write(in + taken, FBufSize);
            Moved(FBufSize, written);
            BufferDrained();
            if (written != FBufSize)
                return taken;
            taken += FBufSize;
            Count -= FBufSize;
            continue;
        }
        auto n = int32_t(std::min<int64_t>(FEnd - FCurrent, Count));
        std::memcpy(FCurrent, in + taken, size_t(n));
        FCurrent += n;
        if (FCurrent == FEnd && !DrainBuffer())
            return taken; // the chunk of the failed drain does not count
        taken += n;
        Count -= n;
    }
    if (FCurrent > FBuffer.get())
        FState = bsWriting;
    return taken;
}

// Pending bytes written past the end of the underlying stream count.
int64_t TS_BufferStream::LogicalSize(int64_t Current) {
    return std::max(FStream->Size(), Current);
}

int64_t TS_BufferStream::Seek(int64_t Offset, int Origin) {
    if (Origin < soBeginning || Origin > soEnd)
        throw Exception(Format("Invalid seek origin (%d)", {Origin}));
    int64_t current = StreamPosition() + BufferOffset();
    int64_t target = Offset;
    if (Origin == soCurrent) {
        target = current + Offset;
    } else if (Origin == soEnd) {
        // The sign is ignored: +10 and -10 both mean ten bytes before the end.
        uint64_t magnitude = Offset < 0 ? 0 - uint64_t(Offset) : uint64_t(Offset);
        target = int64_t(uint64_t(LogicalSize(current)) - magnitude);
    }
    if (target == current)
        return target; // keep the buffered bytes, drain nothing
    if (FState == bsWriting && !DrainBuffer())
        throw Exception("Seek error");
    FCurrent = nullptr;
    FState = bsIdle;
    // On failure the stream stays where it was and says so by its result.
    const int64_t result = FStream->Seek(target, soBeginning);
    FStreamPosition = result >= 0 ? result : -1;
    return result;
}

void TS_BufferStream::UngetByte(uint8_t B) {
    if (FCurrent == nullptr || FCurrent == FBuffer.get())
        throw EStreamError("Putback overflow");
    *--FCurrent = B;
}

void TS_BufferStream::BufferRefilled() {
    if (OnBufferRefilled)
        OnBufferRefilled(this);
}

void TS_BufferStream::BufferDrained() {
    if (OnBufferDrained)
        OnBufferDrained(this);
}

// --- TLFNFileStream ------------------------------------------------------------

TLFNFileStream::TLFNFileStream(const std::string& FileName, uint16_t Mode, bool FlushOnClose,
                               int32_t BufSize)
    : TLFNFileStream(std::make_unique<TFileStream>(FileName, Mode), Mode, FlushOnClose, BufSize) {}

TLFNFileStream::TLFNFileStream(std::unique_ptr<TFileStream> File, uint16_t Mode, bool FlushOnClose,
                               int32_t BufSize)
    : TS_BufferStream(File.get(), BufSize), FFileStream(File.release()) {
    // Either low mode bit asks for write access; the create mode has both.
    FFlushOnDestroy = FlushOnClose && (Mode & 3) != 0;
}

TLFNFileStream::~TLFNFileStream() {
    FinishBuffer(); // while the file is still open
    delete FFileStream;
}

Os::FileHandle TLFNFileStream::Handle() const {
    return FFileStream->Handle();
}

void TLFNFileStream::SetSize(int64_t NewSize) {
    UnderlyingMoved(-1); // where a failure leaves it is not known
    FFileStream->SetSize(NewSize);
    UnderlyingMoved(NewSize);
}

void TLFNFileStream::Reserve(int64_t NewSize) {
    if (!Os::FileSetEnd(FFileStream->Handle(), NewSize))
        throw EStreamError("Stream size error");
}
