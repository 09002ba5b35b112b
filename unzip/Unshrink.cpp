// Method 1, shrunk: LZW whose codes start at 9 bits. The encoder raises the
// code size with the escape pair 256,1 and frees the leaves of its
// dictionary with the partial clear 256,2; the decoder never widens on its
// own.
//
// Limits on malformed data (the reader's choice): a code size pushed past 13
// bits and a string whose parent chain does not end within the 8192-byte
// stack (a cycle) stop the decoding at once; so does a first code that is no
// byte. What was decoded before is written, and the member then fails its
// CRC comparison. No table access leaves the work area.
#include "unzip/Legacy.h"
#include "unzip/LegacyBits.h"

#include <cstring>
#include <new>

namespace Legacy {
namespace {

constexpr int FirstCodeSize = 9;
constexpr int MaxCodeSize = 13;  // the tables cover codes below 8192
constexpr int TableLimit = 8192; // codes 0 to 8191
constexpr int EscapeCode = 256;
constexpr int FirstFreeCode = 257; // codes below it are the bytes and the escape
constexpr int StackSize = 8192;
constexpr int BlockCopyLimit = 2048; // strings below this much buffered output go as one block

constexpr uint16_t NeverUsed = 0xFFFF; // parent value of a code never handed out
constexpr uint16_t FreeBit = 0x8000;   // set in the parent value of a free code
constexpr uint16_t LinkBits = 0x1FFF;  // the parent code itself

// The work area while unshrinking.
struct ShrinkTables {
    // Parent code of each code's string. Format note: a code freed by a
    // partial clear keeps its parent under FreeBit, because the code decoded
    // just before the clear may be freed and still becomes the parent of the
    // next entry; real streams rely on its string surviving until the slot
    // is handed out again. Entry 8192 stays free and ends every search for a
    // free code.
    uint16_t Parent[TableLimit + 1];
    uint8_t Suffix[TableLimit]; // last byte of each code's string
    uint8_t Stack[StackSize];   // the string being rebuilt, filled from its top down;
                                // between codes the partial clear uses it for its marks
};
static_assert(sizeof(ShrinkTables) <= size_t(WorkAreaSize), "the shrink tables fit the work area");

class Unshrinker {
public:
    explicit Unshrinker(DecodeEngine& Engine);
    void Run();

private:
    void ResetTables();
    bool TakeCode(int& Code);
    bool NextDataCode(int& Code);
    bool RunEscape(int SubCode);
    void PartialClear();
    bool RebuildString(int Code);
    void WriteString();
    void PutByte(uint8_t Byte);
    void AddEntry();
    bool IsFree(int Code) const { return (T.Parent[Code] & FreeBit) != 0; }
    int ParentOf(int Code) const { return T.Parent[Code] & LinkBits; }

    DecodeEngine& FEngine;
    ShrinkTables& T;               // in the work area
    int FCodeSize = FirstCodeSize; // bits per code
    int FNextFree = FirstFreeCode; // the lowest free code from 257 on; 8192 when none
    int FOldCode = 0;              // the data code before the incoming one
    uint8_t FFinalChar = 0;        // the first byte of the last string
    int FStackTop = StackSize;     // Stack[FStackTop..StackSize) holds the string
};

Unshrinker::Unshrinker(DecodeEngine& Engine)
    : FEngine(Engine), T(*new (Engine.WorkArea()) ShrinkTables) {}

void Unshrinker::ResetTables() {
    for (int c = 0; c < 256; ++c) {
        T.Parent[c] = 0;
        T.Suffix[c] = uint8_t(c);
    }
    for (int c = 256; c <= TableLimit; ++c)
        T.Parent[c] = NeverUsed;
    std::memset(T.Suffix + 256, 0, sizeof T.Suffix - 256);
}

void Unshrinker::Run() {
    ResetTables();
    int code = 0;
    if (TakeCode(code) && code < 256) {
        FOldCode = code;
        FFinalChar = uint8_t(code);
        PutByte(FFinalChar);
        while (NextDataCode(code) && RebuildString(code)) {
            WriteString();
            AddEntry();
            FOldCode = code;
        }
    }
    FEngine.FlushOutput();
}

// False when the code found no complete set of bits.
bool Unshrinker::TakeCode(int& Code) {
    Code = TakeBits(FEngine, FCodeSize);
    return FEngine.State().EndOfData == 0;
}

// The next code that stands for a string, past any escape pairs; false when
// the decoding ends.
bool Unshrinker::NextDataCode(int& Code) {
    if (!TakeCode(Code))
        return false;
    while (Code == EscapeCode) {
        int subCode = 0;
        if (!TakeCode(subCode) || !RunEscape(subCode) || !TakeCode(Code))
            return false;
    }
    return true;
}

// Sub-code 1 widens the codes, 2 runs the partial clear, others are ignored.
bool Unshrinker::RunEscape(int SubCode) {
    if (SubCode == 1) {
        if (FCodeSize == MaxCodeSize)
            return false; // codes of 14 bits and more would leave the tables
        ++FCodeSize;
    } else if (SubCode == 2) {
        PartialClear();
    }
    return true;
}

// Frees every code from 257 on that is in use and no parent of a code in
// use. The whole range is scanned: after an earlier clear, codes above the
// free pointer may still be in use.
void Unshrinker::PartialClear() {
    uint8_t* isParent = T.Stack;
    std::memset(isParent, 0, StackSize);
    for (int c = FirstFreeCode; c < TableLimit; ++c)
        if (!IsFree(c))
            isParent[ParentOf(c)] = 1;
    for (int c = FirstFreeCode; c < TableLimit; ++c)
        if (!IsFree(c) && !isParent[c])
            T.Parent[c] = uint16_t(T.Parent[c] | FreeBit);
    FNextFree = FirstFreeCode;
    while (!IsFree(FNextFree))
        ++FNextFree;
}

// Puts the incoming code's string on the stack; false when it does not fit
// (a cycle in damaged data). Format note: a free code is the one about to be
// defined (the KwKwK case): the previous string plus its own first byte.
bool Unshrinker::RebuildString(int Code) {
    FStackTop = StackSize;
    if (IsFree(Code)) {
        T.Stack[--FStackTop] = FFinalChar;
        Code = FOldCode;
    }
    while (Code >= FirstFreeCode) {
        if (FStackTop == 0)
            return false;
        T.Stack[--FStackTop] = T.Suffix[Code];
        Code = ParentOf(Code);
    }
    if (FStackTop == 0)
        return false;
    FFinalChar = uint8_t(Code);
    T.Stack[--FStackTop] = FFinalChar;
    return true;
}

// One block copy while the string and the buffered output stay below
// BlockCopyLimit bytes; otherwise byte by byte, flushing a full buffer.
void Unshrinker::WriteString() {
    EngineState& s = FEngine.State();
    const uint8_t* text = T.Stack + FStackTop;
    const int length = StackSize - FStackTop;
    if (length + s.OutCount < BlockCopyLimit) {
        std::memcpy(s.OutPtr, text, size_t(length));
        s.OutPtr += length;
        s.OutCount = uint16_t(s.OutCount + length);
        return;
    }
    for (int i = 0; i < length; ++i)
        PutByte(text[i]);
}

void Unshrinker::PutByte(uint8_t Byte) {
    EngineState& s = FEngine.State();
    *s.OutPtr++ = Byte;
    if (++s.OutCount == ChunkSize)
        FEngine.FlushOutput();
}

// The next free code becomes the previous string plus the first byte of the
// current one.
void Unshrinker::AddEntry() {
    if (FNextFree >= TableLimit)
        return;
    T.Parent[FNextFree] = uint16_t(FOldCode);
    T.Suffix[FNextFree] = FFinalChar;
    do
        ++FNextFree;
    while (!IsFree(FNextFree));
}

} // namespace

void UnshrinkMember(DecodeEngine& Engine) {
    Unshrinker(Engine).Run();
}

} // namespace Legacy
