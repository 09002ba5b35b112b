// Methods 2 to 5, reduced with compression factor F = method - 1: a byte
// predictor (follower sets) turns the bit stream into bytes, and a run
// expander with the escape byte 144 turns those into literals and
// back-references over a 16 KiB window.
//
// The data gets no validity test: past its end the bits read as zeros, and
// a damaged member still produces its stated size and fails its CRC
// comparison afterwards.
#include "unzip/Legacy.h"
#include "unzip/LegacyBits.h"
#include "unzip/LegacyWindow.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

namespace Legacy {
namespace {

constexpr uint32_t WindowSize = 16384;
constexpr int SetSlot = 64; // bytes per follower set; a 6-bit length fits
constexpr uint8_t Escape = 144;

// The work area while unreducing.
struct ReduceArea {
    uint8_t Window[WindowSize];
    uint8_t Followers[256][SetSlot]; // set n in slot n
};
static_assert(sizeof(ReduceArea) <= size_t(WorkAreaSize), "the reduce area fits the work area");

// Bits of an index into a follower set of n bytes: the fewest that can hold
// n - 1, at least 1. Format note: a one-byte set spends one bit, as every
// encoder writes it.
constexpr std::array<uint8_t, SetSlot> MakeIndexWidths() {
    std::array<uint8_t, SetSlot> widths{};
    for (int n = 1; n < SetSlot; ++n) {
        int bits = 1;
        while ((1 << bits) < n)
            ++bits;
        widths[size_t(n)] = uint8_t(bits);
    }
    return widths;
}
constexpr std::array<uint8_t, SetSlot> IndexWidths = MakeIndexWidths();

// States of the run expander.
enum ExpandState { Plain, AfterEscape, LengthByte, DistanceByte };

class Unreducer {
public:
    explicit Unreducer(DecodeEngine& Engine);
    void Run();

private:
    void LoadFollowerSets();
    uint8_t NextCharacter();
    void Expand(uint8_t C);
    void CopyBack(uint8_t C);

    DecodeEngine& FEngine;
    ReduceArea& FArea;            // the work area: window and follower sets
    SlidingWindow FWindow;        // over FArea.Window
    const int FFactor;            // 1 to 4
    const int FLengthMask;        // L(F): 127, 63, 31, 15
    uint8_t FSetLength[256] = {}; // bytes in each follower set
    int32_t FBytesLeft;           // output still to come
    ExpandState FState = Plain;
    uint8_t FV = 0;    // the byte after the escape: length and distance bits
    int FLength = 0;   // copy length minus 3
    uint8_t FLast = 0; // the previous byte of the predictor
};

Unreducer::Unreducer(DecodeEngine& Engine)
    : FEngine(Engine), FArea(*new (Engine.WorkArea()) ReduceArea), FWindow(Engine, WindowSize),
      FFactor(std::min(std::max(Engine.CompressionMethod() - 1, 1), 4)),
      FLengthMask(0xFF >> FFactor), FBytesLeft(int32_t(uint32_t(Engine.State().UncompressedSize))) {
}

void Unreducer::Run() {
    LoadFollowerSets();
    while (FBytesLeft > 0)
        Expand(NextCharacter());
    FWindow.Finish();
    FEngine.FlushOutput();
}

// Set 255 comes first, set 0 last: a 6-bit length, then that many bytes.
void Unreducer::LoadFollowerSets() {
    std::memset(FArea.Followers, 0, sizeof FArea.Followers);
    for (int n = 255; n >= 0; --n) {
        FSetLength[n] = uint8_t(TakeBits(FEngine, 6));
        for (int i = 0; i < FSetLength[n]; ++i)
            FArea.Followers[n][i] = uint8_t(TakeBits(FEngine, 8));
    }
}

// A byte sent in full, or an index into the previous byte's follower set.
uint8_t Unreducer::NextCharacter() {
    const int n = FSetLength[FLast];
    uint8_t c;
    if (n == 0 || TakeBits(FEngine, 1) == 1)
        c = uint8_t(TakeBits(FEngine, 8));
    else
        c = FArea.Followers[FLast][TakeBits(FEngine, IndexWidths[size_t(n)])];
    FLast = c;
    return c;
}

void Unreducer::Expand(uint8_t C) {
    switch (FState) {
    case Plain:
        if (C == Escape) {
            FState = AfterEscape;
        } else {
            FWindow.Put(C);
            --FBytesLeft;
        }
        break;
    case AfterEscape:
        if (C == 0) {
            FWindow.Put(Escape);
            --FBytesLeft;
            FState = Plain;
        } else {
            FV = C;
            FLength = C & FLengthMask;
            FState = FLength == FLengthMask ? LengthByte : DistanceByte;
        }
        break;
    case LengthByte:
        FLength += C;
        FState = DistanceByte;
        break;
    case DistanceByte:
        CopyBack(C);
        FState = Plain;
        break;
    }
}

// The back-reference: distance from the high F bits of V and the byte C. A
// copy that would carry the output past its stated size is cut there.
void Unreducer::CopyBack(uint8_t C) {
    const uint32_t distance = uint32_t((FV >> (8 - FFactor)) << 8) + C + 1;
    const int32_t count = std::min<int32_t>(FLength + 3, FBytesLeft);
    FWindow.Copy(distance, uint32_t(count));
    FBytesLeft -= count;
}

} // namespace

void UnreduceMember(DecodeEngine& Engine) {
    Unreducer(Engine).Run();
}

} // namespace Legacy
