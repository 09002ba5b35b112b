// Buffered file access of the ZIP reader: TS_BufferStream puts one memory
// buffer in front of any stream and serves reads and writes through it;
// TLFNFileStream opens a file by name and owns the file stream beneath.
#pragma once

#include "base/Streams.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TS_BufferStream : public TStream {
public:
    using TNotify = std::function<void(TS_BufferStream* Sender)>;

    // Allocates BufSize bytes; Stream is not owned. Raises EStreamError
    // "Invalid buffer size (%d)" when BufSize is below 1.
    TS_BufferStream(TStream* Stream, int32_t BufSize);
    // Drains pending bytes (result ignored); commits to disk when asked for,
    // written to and handle-based. Never throws.
    ~TS_BufferStream() override;
    TS_BufferStream(const TS_BufferStream&) = delete;
    TS_BufferStream& operator=(const TS_BufferStream&) = delete;

    // Short only when the underlying stream has no more bytes. Raises
    // EStreamError "Stream write error" when bytes pending from writing
    // cannot be handed on first.
    int32_t Read(void* Buffer, int32_t Count) override;
    // Short when a drain fails; the bytes of the failed drain are lost.
    int32_t Write(const void* Buffer, int32_t Count) override;
    // Raises Exception "Invalid seek origin (%d)" and "Seek error". Returns the
    // new position, or the underlying stream's failure result when it cannot move.
    int64_t Seek(int64_t Offset, int Origin) override;

    virtual bool RefillBuffer();
    virtual bool DrainBuffer();
    // Raises EStreamError "Putback overflow" when there is no room in front.
    virtual void UngetByte(uint8_t B);
    virtual void BufferRefilled();
    virtual void BufferDrained();

    TNotify OnBufferRefilled; // nothing in the system installs either
    TNotify OnBufferDrained;

    enum TState : uint8_t { bsIdle, bsReading, bsWriting };
    TState State() const { return FState; }
    bool Written() const { return FWritten; }
    TStream* UnderlyingStream() const { return FStream; }
    // Bytes written into the buffer and not yet handed on.
    int64_t Pending() const { return FState == bsWriting ? BufferOffset() : 0; }

protected:
    // Hands on pending bytes and commits them to disk when asked for; the
    // destructor's work, callable early by an owner of the underlying stream.
    // Does it once, never throws.
    void FinishBuffer() noexcept;
    // An owner moved the underlying stream itself: to Position, or to an
    // unknown place when it is negative.
    void UnderlyingMoved(int64_t Position) { FStreamPosition = Position; }

    bool FFlushOnDestroy = false;

private:
    int64_t BufferOffset() const;
    int64_t LogicalSize(int64_t Current);
    int64_t StreamPosition();
    void Moved(int64_t Requested, int64_t Done);

    TStream* FStream;                   // not owned
    std::unique_ptr<uint8_t[]> FBuffer; // BufSize bytes
    uint8_t* FCurrent;                  // null after construction and every moving seek
    uint8_t* FEnd;                      // reading: end of fetched bytes; writing: end of the buffer
    int32_t FBufSize;
    TState FState = bsIdle;
    bool FWritten = false;
    // Where the underlying stream stands, as this stream moved it; -1 when
    // unknown, then asked of the stream once. Saves a system call per seek.
    int64_t FStreamPosition = -1;
};

class TLFNFileStream : public TS_BufferStream {
public:
    // Opens (or, with fmCreate, creates) the file; raises EFOpenError /
    // EFCreateError and then holds nothing open.
    TLFNFileStream(const std::string& FileName, uint16_t Mode, bool FlushOnClose, int32_t BufSize);
    // Over a file stream opened already (a window on a file, for one); the
    // file is closed again when the buffer cannot be made.
    TLFNFileStream(std::unique_ptr<TFileStream> File, uint16_t Mode, bool FlushOnClose,
                   int32_t BufSize);
    ~TLFNFileStream() override;

    Os::FileHandle Handle() const;
    // Sets the file's size at once on the owned file stream, which is left at NewSize.
    void SetSize(int64_t NewSize) override;
    // Gives the file its size, at once and without moving the position (an
    // output file about to be written). Raises EStreamError "Stream size error".
    void Reserve(int64_t NewSize);

private:
    TFileStream* FFileStream; // owned; freed after the base class has drained
};
