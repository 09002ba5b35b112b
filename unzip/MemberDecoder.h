// The decoding of one member at a time: the engine state, the three work
// buffers, the running CRC, the cipher and the count of the member's bytes
// still to fetch. It reads and writes only through a MemberPort, so it runs
// on memory as well as on an archive and a file. One decoder serves a whole
// extraction run; Begin starts each member.
#pragma once

#include "unzip/Cipher.h"
#include "unzip/DecodeEngine.h"
#include "unzip/MemberPort.h"
#include "unzip/WholeInflater.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

// What the decoder needs to know of a member.
struct MemberFormat {
    uint16_t Method = 0;
    uint16_t Flags = 0; // the general-purpose flag
    bool Encrypted = false;
    int64_t CompressedSize = 0; // the encryption header included; never negative
    int64_t UncompressedSize = 0;
    uint32_t Crc = 0; // as the catalogue states it
};

class TMemberDecoder final : public DecodeEngine {
public:
    explicit TMemberDecoder(MemberPort& Port);

    void Begin(const MemberFormat& Member);
    // Reads and decrypts the 12-byte encryption header with Password and
    // returns its check byte; the keys go on into the data. Again after a
    // failed check, with the port back at the header.
    uint8_t ReadEncryptionHeader(const std::string& Password);
    // Decodes the member from the port's current position to its end. Raises
    // what the handler raises: the size bound, a write failure, damaged
    // deflate data, data that ended early.
    void Decode();

    int64_t BytesWritten() const { return FState.BytesWritten; }
    uint32_t Crc() const { return ~FRunningCRC; } // of the bytes written
    // The last member was deflated data decoded in one call (WholeMember.cpp).
    bool DecodedWhole() const { return FDecodedWhole; }
    // Free between members: scratch space for stepping over archive bytes.
    uint8_t* InputBuffer() { return FInputBuffer.get(); }

    // The engine the method handlers work on.
    EngineState& State() override { return FState; }
    int NextByte() override;
    int32_t ReadRaw(uint8_t* Buffer, int32_t Max) override;
    void FlushOutput() override;
    uint8_t* WorkArea() override { return FWorkArea.get(); }
    uint8_t* OutputBuffer() override { return FOutputBuffer.get(); }
    uint16_t CompressionMethod() const override { return FMember.Method; }
    uint16_t GeneralPurposeFlag() const override { return FMember.Flags; }
    void ReportOutOfMemory() override;

private:
    int32_t Fetch(uint8_t* Buffer, int32_t N);
    bool Replaying() const { return FReplayed < FReplayCount || FReplayBreaks; }
    bool InflateWhole();
    bool ReadWhole(uint8_t* Buffer);
    void WriteWhole(const uint8_t* Data, uint32_t Crc);
    void DecryptInput(uint8_t* Buffer, int32_t Count);
    void CheckPastEnd();

    MemberPort& FPort;
    std::unique_ptr<uint8_t[]> FWorkArea;
    std::unique_ptr<uint8_t[]> FInputBuffer;
    std::unique_ptr<uint8_t[]> FOutputBuffer;
    MemberFormat FMember;
    EngineState FState;
    int64_t FToFetch = 0; // the member's bytes not yet read from the port
    uint32_t FRunningCRC = 0xFFFFFFFF;
    TZipCipher FCipher;
    int64_t FWrittenAtEnd = -1; // bytes written when the data were found to have ended
    // A member tried whole and given to the streaming inflater: the bytes
    // already read from the port are fetched again from memory, and the read
    // that came short or raised then does so again at the same place.
    std::unique_ptr<TWholeInflater> FWhole;
    const uint8_t* FReplay = nullptr;
    int64_t FReplayCount = 0;
    int64_t FReplayed = 0;
    bool FDecodedWhole = false;
    bool FReplayBreaks = false;      // the last read came short or raised
    std::exception_ptr FReplayError; // what it raised
};
