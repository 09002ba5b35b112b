// Helpers for the tests of the legacy decoders: a stand-in for the engine
// that feeds a byte string and collects the output, and writers for the
// three methods' bit streams. The writers follow the format's description
// on their own and share no code with unzip/.
#pragma once

#include "unzip/DecodeEngine.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The engine as the decoders see it, over an in-memory member: NextByte
// counts calls as the real one does, FlushOutput appends to Output and
// records each flush's size. The work area is filled with a pattern, so
// that no decoder can rely on it being zero.
class FakeLegacyEngine : public DecodeEngine {
public:
    FakeLegacyEngine(const std::string& Data, int64_t UncompressedSize, uint16_t Method,
                     uint16_t Flags = 0);

    EngineState& State() override { return FState; }
    int NextByte() override;
    int32_t ReadRaw(uint8_t* Buffer, int32_t Max) override;
    void FlushOutput() override;
    uint8_t* WorkArea() override { return FWorkArea.get(); }
    uint8_t* OutputBuffer() override { return FOutputBuffer.get(); }
    uint16_t CompressionMethod() const override { return FMethod; }
    uint16_t GeneralPurposeFlag() const override { return FFlags; }
    void ReportOutOfMemory() override { ++OutOfMemoryReports; }

    std::string Output;            // everything flushed
    std::vector<uint16_t> Flushes; // the size of every flush with data
    int OutOfMemoryReports = 0;
    int64_t BytesDelivered = 0; // bytes NextByte handed out

private:
    std::string FData;
    EngineState FState;
    uint16_t FMethod;
    uint16_t FFlags;
    std::unique_ptr<uint8_t[]> FWorkArea;
    std::unique_ptr<uint8_t[]> FOutputBuffer;
};

// Bits packed from the lowest bit of each byte up, as all three methods store them.
class BitWriter {
public:
    void Put(uint32_t Value, int Bits); // the lowest bit first
    void PutByte(uint8_t Byte) { Put(Byte, 8); }
    std::string Bytes() const; // the last byte padded with zeros
    size_t BitCount() const { return FBits; }

private:
    std::string FBytes;
    size_t FBits = 0;
};

// A shrunk stream: codes at the current width, the escape pairs that widen
// it or run the partial clear.
class ShrinkWriter {
public:
    ShrinkWriter& Code(int C);
    ShrinkWriter& Codes(const std::vector<int>& Cs);
    ShrinkWriter& Widen();         // 256,1
    ShrinkWriter& PartialClear();  // 256,2
    ShrinkWriter& Escape(int Sub); // 256,Sub
    int Width() const { return FWidth; }
    std::string Bytes() const { return FBits.Bytes(); }

private:
    BitWriter FBits;
    int FWidth = 9;
};

// What a script of literals and back-references expands to: each copy goes
// byte by byte from distance bytes back, sources in front of the first byte
// reading as zeros.
class LzModel {
public:
    void Literal(uint8_t Byte) { FOut += char(Byte); }
    void Match(uint32_t Distance, uint32_t Length);
    const std::string& Output() const { return FOut; }

private:
    std::string FOut;
};

// A reduced stream of factor F (1 to 4): the follower sets, then the bytes
// of the run expander, each sent as an index into the set of the byte
// before it when it is in that set, in full otherwise.
class ReduceWriter {
public:
    explicit ReduceWriter(int Factor) : FFactor(Factor) {}
    ReduceWriter& Followers(uint8_t Last, const std::string& Set); // at most 32 bytes
    ReduceWriter& Literal(uint8_t Byte);                           // 144 goes as 144,0
    ReduceWriter& Match(uint32_t Distance, uint32_t Length);       // 144,V[,E],low byte
    ReduceWriter& Raw(uint8_t Byte);                               // a byte of the expander as is
    std::string Bytes() const;
    const std::string& Expected() const { return FModel.Output(); }

private:
    int FFactor;
    std::string FSets[256];
    std::string FBytes; // input of the run expander
    LzModel FModel;
};

// A Shannon-Fano tree of the implode method: the codes of its bit lengths by
// the format's construction, its compressed description, and the writing of
// one symbol's code.
class ImplodeTree {
public:
    explicit ImplodeTree(std::vector<uint8_t> Lengths);
    // Runs of equal lengths, at most 16 a run, behind the count byte.
    std::string Description() const;
    void Write(BitWriter& Out, int Symbol) const; // the code's first bit is its highest
    const std::vector<uint8_t>& Lengths() const { return FLengths; }

private:
    std::vector<uint8_t> FLengths;
    std::vector<uint16_t> FCodes;
};

// A complete set of bit lengths for Count symbols that reaches 16-bit codes:
// the chain 1, 2, ..., 15, 16, 16, with the shortest codes split until there
// are Count of them.
std::vector<uint8_t> DeepLengths(int Count);

// An imploded stream: the tree descriptions (literal tree with three trees,
// length tree, distance tree), then literals and matches.
class ImplodeWriter {
public:
    // Flag bit 1 (8 KiB dictionary) and bit 2 (three trees) of Flags.
    ImplodeWriter(uint16_t Flags, ImplodeTree Literals, ImplodeTree Lengths, ImplodeTree Distances);
    ImplodeWriter& Literal(uint8_t Byte);
    ImplodeWriter& Match(uint32_t Distance, uint32_t Length);
    std::string Bytes() const;
    const std::string& Expected() const { return FModel.Output(); }
    uint16_t Flags() const { return FFlags; }
    int MinMatch() const { return FThreeTrees ? 3 : 2; }
    uint32_t MaxDistance() const { return FBig ? 8192 : 4096; }

private:
    uint16_t FFlags;
    bool FThreeTrees, FBig;
    ImplodeTree FLiterals, FLengths, FDistances;
    BitWriter FBits;
    LzModel FModel;
};
