// The class library's stream classes: the abstract TStream, THandleStream over
// an OS file handle, and TFileStream, which opens a file by name and owns it.
#pragma once

#include "base/Os.h"
#include "base/OwnedFile.h"

#include <cstdint>
#include <string>

enum TSeekOrigin { soBeginning = 0, soCurrent = 1, soEnd = 2 };

class TStream {
public:
    virtual ~TStream() = default;
    // Bytes transferred; never raise for lack of data or room.
    virtual int32_t Read(void* buffer, int32_t count) = 0;
    virtual int32_t Write(const void* buffer, int32_t count) = 0;
    virtual int64_t Seek(int64_t offset, int origin) = 0;
    virtual void SetSize(int64_t newSize);

    // Position and Size are derived from Seek exactly as the class library does:
    // Size is a seek to the end and a seek back.
    int64_t Position() { return Seek(0, soCurrent); }
    void SetPosition(int64_t pos) { Seek(pos, soBeginning); }
    int64_t Size();

    // Raise EStreamError "Stream read error" / "Stream write error" on a short transfer.
    void ReadBuffer(void* buffer, int32_t count);
    void WriteBuffer(const void* buffer, int32_t count);
};

class THandleStream : public TStream {
public:
    explicit THandleStream(Os::FileHandle handle) : FHandle(handle) {}
    // Raises EInOutError with the system's code when the read fails.
    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, int origin) override;
    // Extends or cuts the file; leaves the position at newSize. Raises EStreamError on failure.
    void SetSize(int64_t newSize) override;
    Os::FileHandle Handle() const { return FHandle; }

protected:
    Os::FileHandle FHandle;
};

// Create mode: a new file (or an existing one cut to 0) for reading and writing.
constexpr uint16_t fmCreate = 0xFFFF;
constexpr uint16_t fmCreateNew = 0xFFFE; // fmCreate for a file that must not exist yet

class TFileStream : public THandleStream {
public:
    // mode: fmCreate, or an open mode of Os (access | sharing). Raises
    // EFCreateError "Cannot create file %s" / EFOpenError "Cannot open file %s".
    TFileStream(const std::string& fileName, uint16_t mode);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;
    const std::string& FileName() const { return FFileName; }
    // Closes the file now, where the destructor would close it silently;
    // raises EInOutError with the system's code when the close fails, which
    // may mean written data did not reach the file.
    void Close();

private:
    std::string FFileName;
    Os::OwnedFile FFile; // the handle the base class reads and writes through
};
