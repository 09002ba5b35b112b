#include "unzip/MemberDecoder.h"

#include "unzip/BasicMethods.h"
#include "unzip/Crc32.h"
#include "unzip/Legacy.h"
#include "unzip/ZipExceptions.h"
#include "unzip/ZipFormat.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

using ZipFormat::EncryptionHeaderSize;
// How far past the end of its data a decoder may read: the legacy decoders'
// bit buffers run at most a few bytes ahead of the codes they decode.
constexpr int64_t ReadAheadLimit = 16;
// How much a decoder may write once its data have ended.
constexpr int64_t PastEndOutputLimit = int64_t(1) << 16;

} // namespace

TMemberDecoder::TMemberDecoder(MemberPort& Port)
    : FPort(Port), FWorkArea(new uint8_t[WorkAreaSize]()),
      FInputBuffer(new uint8_t[InputBufferSize]()), FOutputBuffer(new uint8_t[OutputBufferSize]()) {
}

void TMemberDecoder::Begin(const MemberFormat& Member) {
    FMember = Member;
    FToFetch = Member.CompressedSize;
    FState = EngineState();
}

uint8_t TMemberDecoder::ReadEncryptionHeader(const std::string& Password) {
    uint8_t header[EncryptionHeaderSize] = {};
    FPort.Read(header, EncryptionHeaderSize); // a cut header leaves zeros: it fails its check
    FToFetch = FMember.CompressedSize - EncryptionHeaderSize;
    FCipher.InitKeys(Password);
    FCipher.DecryptBuffer(header, EncryptionHeaderSize);
    return header[EncryptionHeaderSize - 1];
}

void TMemberDecoder::Decode() {
    FState = EngineState();
    FState.CompressedLeft = FToFetch;
    FState.UncompressedSize = FMember.UncompressedSize;
    FState.InPtr = FInputBuffer.get();
    FState.OutPtr = FOutputBuffer.get();
    FRunningCRC = 0xFFFFFFFF;
    FWrittenAtEnd = -1;
    FReplay = nullptr;
    FReplayCount = FReplayed = 0;
    FReplayBreaks = false;
    FReplayError = nullptr;
    FDecodedWhole = false;
    switch (FMember.Method) {
    case ZipFormat::Method::Stored:
        Methods::CopyStored(*this);
        break;
    case ZipFormat::Method::Shrunk:
        Legacy::UnshrinkMember(*this);
        break;
    case ZipFormat::Method::Reduced1:
    case ZipFormat::Method::Reduced1 + 1:
    case ZipFormat::Method::Reduced1 + 2:
    case ZipFormat::Method::Reduced4:
        Legacy::UnreduceMember(*this);
        break;
    case ZipFormat::Method::Imploded:
        Legacy::ExplodeMember(*this);
        break;
    case ZipFormat::Method::Deflated:
        if (InflateWhole())
            break;
        Methods::Inflate(*this);
        // zlib stops at the stream's end without asking for more, so the
        // refill never finds the data exhausted; an OnDecrypt handler still
        // gets its closing call with length 0, its one sign that the member ended.
        if (FMember.Encrypted)
            DecryptInput(FInputBuffer.get(), 0);
        break;
    default:
        FPort.Notice(ZipMessage::UnknownMethod, ZipMessage::UnknownMethodText,
                     ZipMessage::UnknownMethodCaption);
        break;
    }
}

// Reads a chunk of member data; an archive that ends early is fatal.
int32_t TMemberDecoder::Fetch(uint8_t* Buffer, int32_t N) {
    int32_t got;
    if (Replaying()) {
        got = int32_t(std::min<int64_t>(N, FReplayCount - FReplayed));
        if (got > 0)
            std::memcpy(Buffer, FReplay + FReplayed, size_t(got));
        FReplayed += got;
        if (got < N && FReplayBreaks) {
            FReplayBreaks = false;
            if (FReplayError)
                std::rethrow_exception(std::exchange(FReplayError, nullptr));
        }
    } else {
        got = FPort.Read(Buffer, N);
    }
    if (got < N)
        throw EFatalUnzipError(ZipText::PrematureEnd);
    return got;
}

int TMemberDecoder::NextByte() {
    if (FState.CompressedLeft <= 0) {
        --FState.CompressedLeft;
        return 0;
    }
    --FState.CompressedLeft;
    if (FState.InCount == 0) {
        if (!Replaying()) // the whole member's reads had theirs
            FPort.Idle();
        const int32_t n = int32_t(std::min<int64_t>(ChunkSize, std::max<int64_t>(0, FToFetch)));
        FToFetch -= n;
        FState.InCount = uint16_t(Fetch(FInputBuffer.get(), n));
        if (FMember.Encrypted)
            DecryptInput(FInputBuffer.get(), FState.InCount);
        if (FState.InCount == 0)
            return 0;
        FState.InPtr = FInputBuffer.get();
    }
    FState.LastByte = *FState.InPtr++;
    --FState.InCount;
    return 8;
}

int32_t TMemberDecoder::ReadRaw(uint8_t* Buffer, int32_t Max) {
    if (FToFetch <= 0)
        return 0;
    FPort.Idle();
    const int32_t n = int32_t(std::min<int64_t>(Max, FToFetch));
    FToFetch -= n;
    return Fetch(Buffer, n);
}

// A legacy decoder whose data end too soon goes on, by design, to the stated
// size: up to 2 GiB from a few bytes of input, which fails its check in any
// case. Past the limit the member is given up at once.
void TMemberDecoder::CheckPastEnd() {
    if (FState.CompressedLeft < -ReadAheadLimit && FWrittenAtEnd < 0)
        FWrittenAtEnd = FState.BytesWritten;
    if (FWrittenAtEnd >= 0 && FState.BytesWritten - FWrittenAtEnd > PastEndOutputLimit)
        throw EDataExhausted(ZipText::DataExhausted);
}

void TMemberDecoder::FlushOutput() {
    CheckPastEnd();
    const uint16_t c = FState.OutCount;
    if (c == 0)
        return;
    uint8_t* data = FOutputBuffer.get();
    FState.OutPtr = data;
    // Stored encrypted data is decrypted here, also under the empty password:
    // its header check passed with the empty password's keys.
    if (FMember.Encrypted && FMember.Method == ZipFormat::Method::Stored)
        FCipher.DecryptBuffer(data, c);
    // The output started empty and only this sink writes it, so the bytes
    // flushed so far are its position.
    if (FState.BytesWritten + c > FState.UncompressedSize)
        throw EBiggerThanUncompressed(ZipText::BiggerThanUncompressed);
    if (FPort.Write(data, c) != c)
        throw ECantWriteUCF(ZipText::CantWriteUCF);
    FRunningCRC = UpdateCRC(FRunningCRC, data, c);
    FState.BytesWritten += c;
    FPort.Progress(FState.BytesWritten, FState.UncompressedSize, c);
    FState.OutCount = 0;
}

void TMemberDecoder::DecryptInput(uint8_t* Buffer, int32_t Count) {
    if (!FPort.DecryptByHandler(Buffer, Count))
        FCipher.DecryptBuffer(Buffer, Count);
}

void TMemberDecoder::ReportOutOfMemory() {
    FPort.Notice(ZipMessage::InflateOutOfMemory, ZipMessage::InflateOutOfMemoryText,
                 ZipMessage::InflateOutOfMemoryCaption);
}
