// Method 6, imploded: literals and back-references over a 4 KiB or 8 KiB
// dictionary, coded with two or three Shannon-Fano trees that open the data.
//
// Damaged data: a bit-length description that does not cover its alphabet
// exactly, or a tree that is not complete, ends the decoding before anything
// is written; an invalid code ends it at once, dropping the window's bytes
// since its last flush. No exception is raised; the member fails its CRC
// comparison afterwards. When no memory for a table can be had, message 193
// is shown and the decoding ends as for a bad tree.
#include "unzip/ExplodeTables.h"
#include "unzip/Legacy.h"
#include "unzip/LegacyBits.h"
#include "unzip/LegacyWindow.h"

#include <algorithm>
#include <array>

namespace Legacy {
namespace {

constexpr uint32_t WindowSize = 32768;
constexpr int LiteralSymbols = 256;
constexpr int CodeSymbols = 64; // length and distance alphabets
constexpr int LiteralBits = 9;  // root lookup widths
constexpr int LengthBits = 7;
constexpr int64_t LargeMember = 200000; // compressed bytes above which distances look up 8 bits
constexpr uint16_t FlagBigDictionary = 0x0002;
constexpr uint16_t FlagThreeTrees = 0x0004;
constexpr uint8_t ExtraLengthBits = 8; // follow length code 63

// Value and operation of each symbol of one alphabet.
struct Alphabet {
    std::array<uint16_t, LiteralSymbols> Values{};
    std::array<uint8_t, LiteralSymbols> Ops{};
};

constexpr Alphabet MakeLiterals() {
    Alphabet a;
    for (int s = 0; s < LiteralSymbols; ++s) {
        a.Values[size_t(s)] = uint16_t(s);
        a.Ops[size_t(s)] = OpLiteral;
    }
    return a;
}

// Base lengths from First on; code 63 takes 8 extra bits.
constexpr Alphabet MakeLengths(uint16_t First) {
    Alphabet a;
    for (int s = 0; s < CodeSymbols; ++s)
        a.Values[size_t(s)] = uint16_t(First + s);
    a.Ops[CodeSymbols - 1] = ExtraLengthBits;
    return a;
}

// Distance bases 1, 1 + Step, 1 + 2 Step, ...; the raw low bits are added.
constexpr Alphabet MakeDistances(uint16_t Step) {
    Alphabet a;
    for (int s = 0; s < CodeSymbols; ++s)
        a.Values[size_t(s)] = uint16_t(1 + s * Step);
    return a;
}

constexpr Alphabet Literals = MakeLiterals();
constexpr Alphabet LengthsTwoTrees = MakeLengths(2);
constexpr Alphabet LengthsThreeTrees = MakeLengths(3);
constexpr Alphabet Distances4K = MakeDistances(64);
constexpr Alphabet Distances8K = MakeDistances(128);

// The private bit buffer of one run: whole bytes from NextByte enter above
// the bits held, the first bit taken lowest. Past the end of the data the
// byte delivered last is added again.
class ExplodeBits {
public:
    explicit ExplodeBits(DecodeEngine& Engine) : FEngine(Engine) {}
    void Need(int N) {
        while (FCount < N) {
            FEngine.NextByte();
            FBuffer |= uint32_t(FEngine.State().LastByte & 0xFF) << FCount;
            FCount = uint16_t(FCount + 8);
        }
    }
    uint32_t Peek() const { return FBuffer; }
    void Drop(int N) {
        FBuffer >>= N;
        FCount = uint16_t(FCount - N);
    }
    uint32_t Take(int N) {
        Need(N);
        const uint32_t bits = FBuffer & MaskBits[size_t(N)];
        Drop(N);
        return bits;
    }

private:
    DecodeEngine& FEngine;
    uint32_t FBuffer = 0; // bits not yet taken, the next one lowest
    uint16_t FCount = 0;  // valid bits in FBuffer
};

class Exploder {
public:
    explicit Exploder(DecodeEngine& Engine);
    void Run();

private:
    bool ReadTrees();
    bool ReadTree(DecodingTable& Table, int Count, int RootBits, const Alphabet& Symbols);
    bool ReadBitLengths(uint8_t* Lengths, int Count);
    bool DecodeData();
    bool Literal();
    bool Match();
    const TableEntry* Decode(const DecodingTable& Table);

    DecodeEngine& FEngine;
    ExplodeBits FBits;          // the private bit buffer
    SlidingWindow FWindow;      // 32 KiB at the start of the work area
    const bool FThreeTrees;     // flag bit 2: a literal tree, minimum match 3
    const bool FBigDictionary;  // flag bit 1: 8 KiB, 7 raw low distance bits
    const int FRawDistanceBits; // 7 or 6
    const int FDistanceBits;    // root lookup width of the distance table: 8 or 7
    int32_t FBytesLeft;         // output still to come
    DecodingTable FLiterals;    // three trees only
    DecodingTable FLengths;     // base lengths 2 or 3 on, code 63 with 8 extra bits
    DecodingTable FDistances;   // distance bases, the raw low bits added
};

Exploder::Exploder(DecodeEngine& Engine)
    : FEngine(Engine), FBits(Engine), FWindow(Engine, WindowSize),
      FThreeTrees((Engine.GeneralPurposeFlag() & FlagThreeTrees) != 0),
      FBigDictionary((Engine.GeneralPurposeFlag() & FlagBigDictionary) != 0),
      FRawDistanceBits(FBigDictionary ? 7 : 6),
      FDistanceBits(Engine.State().CompressedLeft > LargeMember ? 8 : 7),
      FBytesLeft(int32_t(uint32_t(Engine.State().UncompressedSize))) {}

void Exploder::Run() {
    if (!ReadTrees() || !DecodeData())
        return; // the tables go with this object
    FWindow.Finish();
    FLiterals.Release();
    FLengths.Release();
    FDistances.Release();
    FEngine.FlushOutput();
}

// The literal tree (three trees only), then the length and distance trees.
bool Exploder::ReadTrees() {
    if (FThreeTrees && !ReadTree(FLiterals, LiteralSymbols, LiteralBits, Literals))
        return false;
    return ReadTree(FLengths, CodeSymbols, LengthBits,
                    FThreeTrees ? LengthsThreeTrees : LengthsTwoTrees) &&
           ReadTree(FDistances, CodeSymbols, FDistanceBits,
                    FBigDictionary ? Distances8K : Distances4K);
}

bool Exploder::ReadTree(DecodingTable& Table, int Count, int RootBits, const Alphabet& Symbols) {
    uint8_t lengths[LiteralSymbols];
    if (!ReadBitLengths(lengths, Count))
        return false;
    const TableResult result =
        Table.Build(lengths, Count, RootBits, Symbols.Ops.data(), Symbols.Values.data());
    if (result == TableResult::OutOfMemory)
        FEngine.ReportOutOfMemory();
    return result == TableResult::Complete;
}

// A byte with the number of run bytes minus 1, then runs: high nibble the
// repeat count minus 1, low nibble the bit length minus 1. The runs must
// cover the alphabet exactly.
bool Exploder::ReadBitLengths(uint8_t* Lengths, int Count) {
    const int runs = int(FBits.Take(8)) + 1;
    int filled = 0;
    for (int i = 0; i < runs; ++i) {
        const uint32_t run = FBits.Take(8);
        const int repeat = int(run >> 4) + 1;
        if (filled + repeat > Count)
            return false;
        std::fill_n(Lengths + filled, repeat, uint8_t((run & 0x0F) + 1));
        filled += repeat;
    }
    return filled == Count;
}

// False when an invalid code ended the decoding.
bool Exploder::DecodeData() {
    while (FBytesLeft > 0) {
        if (!(FBits.Take(1) ? Literal() : Match()))
            return false;
    }
    return true;
}

bool Exploder::Literal() {
    uint8_t byte;
    if (FThreeTrees) {
        const TableEntry* e = Decode(FLiterals);
        if (!e)
            return false;
        byte = uint8_t(e->Value);
    } else {
        byte = uint8_t(FBits.Take(8));
    }
    FWindow.Put(byte);
    --FBytesLeft;
    return true;
}

// Raw low distance bits, distance code, length code, the extra length byte
// of code 63: in this order. A copy that would carry the output past its
// stated size is cut there.
bool Exploder::Match() {
    const uint32_t low = FBits.Take(FRawDistanceBits);
    const TableEntry* distance = Decode(FDistances);
    if (!distance)
        return false;
    const TableEntry* length = Decode(FLengths);
    if (!length)
        return false;
    uint32_t count = length->Value;
    if (length->Op != 0)
        count += FBits.Take(length->Op);
    count = std::min(count, uint32_t(FBytesLeft));
    FWindow.Copy(distance->Value + low, count);
    FBytesLeft -= int32_t(count);
    return true;
}

// Format note: the codes are stored complemented, so the bits are
// complemented before each lookup. nullptr for an invalid code.
const TableEntry* Exploder::Decode(const DecodingTable& Table) {
    int width = Table.RootBits();
    const TableEntry* block = Table.Root();
    for (;;) {
        FBits.Need(width);
        const TableEntry* e = block + (~FBits.Peek() & MaskBits[size_t(width)]);
        if (e->Op == OpInvalid)
            return nullptr;
        FBits.Drop(e->Bits);
        if (e->Op <= OpLiteral)
            return e;
        width = e->Op - OpLinkBase;
        block = e->Next;
    }
}

} // namespace

void ExplodeMember(DecodeEngine& Engine) {
    Exploder(Engine).Run();
}

} // namespace Legacy
