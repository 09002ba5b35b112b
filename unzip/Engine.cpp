// The decompression engine: the byte source with decryption and part
// continuation, the output sink with the size bound, CRC and progress, and
// the handlers for stored and deflated data.
#include "unzip/UnZipper.h"

#include "base/Os.h"
#include "unzip/Crc32.h"
#include "unzip/Percent.h"

#include <zlib.h>

#include <algorithm>

namespace {

int CheckZlib(int code) {
    if (code < 0)
        throw EZCompressionError(ZipText::ZlibError); // zlib's own text is not used
    return code;
}

// Ends a zlib inflate state on every way out, the error path included.
class InflateGuard {
public:
    explicit InflateGuard(z_stream* s) : FStream(s) {}
    ~InflateGuard() {
        if (FStream)
            inflateEnd(FStream);
    }
    void Release() { FStream = nullptr; }

private:
    z_stream* FStream;
};

} // namespace

// Reads a chunk of member data; a single-file archive that ends early is
// fatal, a multi-part archive continues in the next parts.
int32_t TUnZipper::ReadArchiveChunk(uint8_t* Buffer, int32_t N) {
    int32_t got = FEngine.Archive->Read(Buffer, N);
    if (got < N && FEndCentral.DiskNumber() == 0)
        throw EFatalUnzipError(ZipText::PrematureEnd);
    while (got < N) {
        FEngine.Archive = OpenPart(FCurrentDisk + 2);
        got += FEngine.Archive->Read(Buffer + got, N - got);
    }
    return got;
}

int TUnZipper::NextByte() {
    if (FEngine.CompressedLeft <= 0) {
        --FEngine.CompressedLeft;
        return 0;
    }
    --FEngine.CompressedLeft;
    if (FEngine.InCount == 0) {
        if (DoProcessMessages)
            Os::PumpMessages();
        TZipHeaderInfo& e = *FCurrentEntry;
        int32_t n = int32_t(std::min<int64_t>(ChunkSize, std::max<int64_t>(0, e.CompressedSize64())));
        e.SetCompressedSize64(e.CompressedSize64() - n);
        FEngine.InCount = uint16_t(ReadArchiveChunk(FInputBuffer.get(), n));
        if (e.IsEncrypted())
            DecryptInput(FInputBuffer.get(), FEngine.InCount);
        if (FEngine.InCount == 0)
            return 0;
        FEngine.InPtr = FInputBuffer.get();
    }
    FEngine.LastByte = *FEngine.InPtr++;
    --FEngine.InCount;
    return 8;
}

void TUnZipper::FlushOutput() {
    const uint16_t c = FEngine.OutCount;
    if (c == 0)
        return;
    uint8_t* data = FOutputBuffer.get();
    FEngine.OutPtr = data;
    const TZipHeaderInfo& e = *FCurrentEntry;
    // Stored encrypted data is decrypted here, also under the empty password:
    // its header check passed with the empty password's keys.
    if (e.IsEncrypted() && e.CompressionMethod == 0)
        FCipher.DecryptBuffer(data, c);
    // The output file started at 0 and only this sink writes it, so the bytes
    // flushed so far are its position.
    if (FEngine.BytesWritten + c > FEngine.UncompressedSize)
        throw EBiggerThanUncompressed(ZipText::BiggerThanUncompressed);
    if (FEngine.Output->Write(data, c) != c)
        throw ECantWriteUCF(ZipText::CantWriteUCF);
    FRunningCRC = UpdateCRC(FRunningCRC, data, c);
    FEngine.BytesWritten += c;
    if (OnFilePercentDone)
        OnFilePercentDone(this, PercentOf(FEngine.BytesWritten, FEngine.UncompressedSize));
    if (OnTotalPercentDone) {
        FRun.TotalWritten += c;
        OnTotalPercentDone(this, PercentOf(FRun.TotalWritten, FRun.TotalUncompressed));
    }
    FEngine.OutCount = 0;
}

void TUnZipper::CopyStored() {
    TZipHeaderInfo& e = *FCurrentEntry;
    while (e.CompressedSize64() > 0) {
        if (DoProcessMessages)
            Os::PumpMessages();
        int32_t n = int32_t(std::min<int64_t>(ChunkSize, e.CompressedSize64()));
        e.SetCompressedSize64(e.CompressedSize64() - n);
        ReadArchiveChunk(FOutputBuffer.get(), n);
        FEngine.OutCount = uint16_t(n);
        FlushOutput();
    }
}

void TUnZipper::InflateMember() {
    z_stream zs = {};
    uint8_t* out = FOutputBuffer.get();
    zs.next_out = out;
    zs.avail_out = ChunkSize;
    FEngine.InCount = 0;
    // The byte NextByte delivers is the first of the chunk; zlib gets the whole chunk.
    zs.next_in = FInputBuffer.get();
    zs.avail_in = NextByte() ? FEngine.InCount + 1u : 0u;
    CheckZlib(inflateInit2_(&zs, -15, zlibVersion(), int(sizeof(z_stream))));
    InflateGuard guard(&zs);
    int result;
    do {
        if (zs.avail_in == 0) {
            FEngine.InCount = 0;
            if (NextByte()) {
                zs.avail_in = FEngine.InCount + 1u;
                zs.next_in = FInputBuffer.get();
            }
        }
        result = CheckZlib(inflate(&zs, Z_NO_FLUSH));
        if (zs.avail_out == 0 || result == Z_STREAM_END) {
            FEngine.OutCount = uint16_t(ChunkSize - zs.avail_out);
            FlushOutput();
            zs.next_out = out;
            zs.avail_out = ChunkSize;
        }
    } while (result != Z_STREAM_END);
    guard.Release();
    CheckZlib(inflateEnd(&zs));
    // zlib stops at the stream's end without asking for more, so the refill
    // never finds the data exhausted; an OnDecrypt handler still gets its
    // closing call with length 0, its one sign that the member ended.
    if (FCurrentEntry->IsEncrypted())
        DecryptInput(FInputBuffer.get(), 0);
}

void TUnZipper::DecryptInput(uint8_t* Buffer, int32_t Count) {
    if (OnDecrypt)
        OnDecrypt(this, Buffer, Count, FPassword);
    else
        FCipher.DecryptBuffer(Buffer, Count);
}

// Reads and decrypts the 12-byte encryption header; the keys go on into the data.
uint8_t TUnZipper::ReadHeaderCheck() {
    uint8_t header[12] = {};
    int32_t got = FArchiveStream->Read(header, sizeof header);
    // A split archive may cut the header at the end of a part.
    while (got < int32_t(sizeof header) && FEndCentral.DiskNumber() != 0)
        got += OpenPart(FCurrentDisk + 2)->Read(header + got, int32_t(sizeof header) - got);
    FCurrentEntry->SetCompressedSize64(FCurrentEntry->CompressedSize64() - 12);
    FCipher.InitKeys(FPassword);
    FCipher.DecryptBuffer(header, sizeof header);
    return header[11];
}
