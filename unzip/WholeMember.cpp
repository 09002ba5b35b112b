// A deflated member decoded whole (TWholeInflater) where that is observably
// the same as the streaming inflater: the same writes of whole chunks, the
// same progress events, the same CRC and count. A member that is encrypted,
// too large, in a multi-part archive, cut short, damaged or not what its
// entry states goes the streaming way from its first byte, over the bytes
// already read, so that it fails or passes as it always has.
#include "unzip/MemberDecoder.h"

#include "unzip/Crc32.h"
#include "unzip/ZipExceptions.h"

#include <algorithm>

bool TMemberDecoder::InflateWhole() {
    const int64_t size = FMember.UncompressedSize;
    if (FMember.Encrypted || !TWholeInflater::Enabled() || !TWholeInflater::Fits(FToFetch, size) ||
        !FPort.ReadsWithinPart(FToFetch))
        return false;
    if (!FWhole)
        FWhole = std::make_unique<TWholeInflater>();
    uint8_t* input = FWhole->Input(size_t(FToFetch));
    if (!ReadWhole(input))
        return false;
    const uint8_t* output = FWhole->Inflate(size_t(FReplayCount), size_t(size));
    if (!output)
        return false;
    // Data that decode but differ from what the entry states (a damaged
    // stream that happens to have the stated length) are left to the
    // streaming way, which may judge the same bytes differently.
    const uint32_t crc = UpdateCRC(0xFFFFFFFF, output, size_t(size));
    if (~crc != FMember.Crc)
        return false;
    FDecodedWhole = true;
    WriteWhole(output, crc);
    FReplayCount = FReplayed = 0;
    FToFetch = 0;
    return true;
}

// The member's bytes in the chunks the streaming way fetches them, each after
// its Idle; false when a read came short or raised.
bool TMemberDecoder::ReadWhole(uint8_t* Buffer) {
    FReplay = Buffer;
    FReplayCount = 0;
    int64_t left = FToFetch;
    try {
        while (left > 0) {
            FPort.Idle();
            const int32_t n = int32_t(std::min<int64_t>(ChunkSize, left));
            const int32_t got = FPort.Read(Buffer + FReplayCount, n);
            FReplayCount += std::max(got, 0);
            left -= n;
            if (got < n) {
                FReplayBreaks = true;
                break;
            }
        }
    } catch (...) {
        FReplayBreaks = true;
        FReplayError = std::current_exception();
    }
    return !FReplayBreaks;
}

// Writes the decoded member in the streaming way's chunks: full chunks and
// the rest. A failure leaves the count and the CRC at the bytes written.
void TMemberDecoder::WriteWhole(const uint8_t* Data, uint32_t Crc) {
    const int64_t size = FMember.UncompressedSize;
    int64_t covered = 0;
    try {
        for (int64_t at = 0; at < size; at += ChunkSize) {
            const int32_t c = int32_t(std::min<int64_t>(ChunkSize, size - at));
            if (FPort.Write(Data + at, c) != c)
                throw ECantWriteUCF(ZipText::CantWriteUCF);
            covered = at + c;
            FState.BytesWritten = covered;
            FPort.Progress(covered, size, c);
        }
    } catch (...) {
        FRunningCRC = UpdateCRC(0xFFFFFFFF, Data, size_t(covered));
        throw;
    }
    FRunningCRC = Crc;
}
