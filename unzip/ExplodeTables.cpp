// The decoding tables of the implode method.
#include "unzip/ExplodeTables.h"

#include <algorithm>
#include <new>

namespace Legacy {
namespace {

constexpr int MaxCodeLength = 16;
constexpr int MaxSymbols = 256;

void* DefaultAllocate(size_t Bytes) {
    return ::operator new(Bytes, std::nothrow);
}
void DefaultRelease(void* Block) {
    ::operator delete(Block);
}

TableMemory gMemory = {DefaultAllocate, DefaultRelease};

uint32_t LowBits(int N) {
    return (uint32_t(1) << N) - 1;
}

uint32_t Reverse(uint32_t Code, int Length) {
    uint32_t r = 0;
    for (int i = 0; i < Length; ++i, Code >>= 1)
        r = (r << 1) | (Code & 1);
    return r;
}

TableEntry FinalEntry(uint8_t Op, int Bits, uint16_t Value) {
    TableEntry e;
    e.Op = Op;
    e.Bits = uint8_t(Bits);
    e.Value = Value;
    return e;
}

TableEntry LinkEntry(int Width, int NextWidth, const TableEntry* Next) {
    TableEntry e;
    e.Op = uint8_t(OpLinkBase + NextWidth);
    e.Bits = uint8_t(Width);
    e.Next = Next;
    return e;
}

} // namespace

TableMemory SetTableMemory(TableMemory M) {
    TableMemory previous = gMemory;
    gMemory = M;
    return previous;
}

// One table build: the codes of the symbols, bit-reversed so that the first
// bit of the stream is the lowest, and the filling of the blocks.
struct DecodingTable::Builder {
    DecodingTable& Table;
    const uint8_t* Lengths;
    int Count;
    const uint8_t* Ops;
    const uint16_t* Values;
    uint32_t Reversed[MaxSymbols] = {}; // each symbol's code, first bit lowest

    // The canonical codes: shorter lengths first, within a length by symbol.
    void AssignCodes() {
        int count[MaxCodeLength + 1] = {};
        for (int s = 0; s < Count; ++s)
            ++count[Lengths[s]];
        uint32_t next[MaxCodeLength + 1] = {}; // the first code of each length
        for (int l = 2; l <= MaxCodeLength; ++l)
            next[l] = (next[l - 1] + uint32_t(count[l - 1])) << 1;
        for (int s = 0; s < Count; ++s)
            if (Lengths[s] != 0)
                Reversed[s] = Reverse(next[Lengths[s]]++, Lengths[s]);
    }

    // A block of 2^Width entries for the codes whose first Used bits are
    // Prefix; nullptr when memory ran out.
    const TableEntry* FillBlock(uint32_t Prefix, int Used, int Width) {
        TableEntry* block = Table.NewBlock(uint32_t(1) << Width);
        if (!block)
            return nullptr;
        // Per index: the bits the longest code under it needs beyond Width.
        uint8_t deeper[1 << MaxRootBits] = {};
        for (int s = 0; s < Count; ++s) {
            const int rest = Lengths[s] - Used;
            if (rest <= 0 || (Reversed[s] & LowBits(Used)) != Prefix)
                continue;
            const uint32_t index = Reversed[s] >> Used;
            if (rest <= Width) {
                for (uint32_t i = index; i < (uint32_t(1) << Width); i += uint32_t(1) << rest)
                    block[i] = FinalEntry(Ops[s], rest, Values[s]);
            } else {
                uint8_t& d = deeper[index & LowBits(Width)];
                d = uint8_t(std::max(int(d), rest - Width));
            }
        }
        return FillLinks(block, deeper, Prefix, Used, Width);
    }

    // Next-level blocks, at most RootBits wide, for the codes longer than Width.
    const TableEntry* FillLinks(TableEntry* Block, const uint8_t* Deeper, uint32_t Prefix, int Used,
                                int Width) {
        for (uint32_t key = 0; key < (uint32_t(1) << Width); ++key) {
            if (Deeper[key] == 0)
                continue;
            const int nextWidth = std::min(int(Deeper[key]), Table.FRootBits);
            const TableEntry* next = FillBlock(Prefix | (key << Used), Used + Width, nextWidth);
            if (!next)
                return nullptr;
            Block[key] = LinkEntry(Width, nextWidth, next);
        }
        return Block;
    }
};

TableResult DecodingTable::Build(const uint8_t* Lengths, int Count, int RootBits,
                                 const uint8_t* Ops, const uint16_t* Values) {
    Release();
    Count = std::min(Count, MaxSymbols);
    RootBits = std::max(1, std::min(RootBits, MaxRootBits));
    int count[MaxCodeLength + 1] = {};
    for (int s = 0; s < Count; ++s) {
        if (Lengths[s] > MaxCodeLength)
            return TableResult::OverSubscribed;
        ++count[Lengths[s]];
    }
    int32_t left = 1; // codes still free at the current length
    for (int l = 1; l <= MaxCodeLength; ++l) {
        left = 2 * left - count[l];
        if (left < 0)
            return TableResult::OverSubscribed;
    }
    FRootBits = RootBits;
    Builder b{*this, Lengths, Count, Ops, Values};
    b.AssignCodes();
    FRoot = b.FillBlock(0, 0, RootBits);
    if (!FRoot) {
        Release();
        return TableResult::OutOfMemory;
    }
    return left > 0 ? TableResult::Incomplete : TableResult::Complete;
}

TableEntry* DecodingTable::NewBlock(uint32_t Entries) {
    static_assert(sizeof(BlockHeader) % alignof(TableEntry) == 0, "entries follow the header");
    void* memory = gMemory.Allocate(sizeof(BlockHeader) + Entries * sizeof(TableEntry));
    if (!memory)
        return nullptr;
    BlockHeader* header = new (memory) BlockHeader{FBlocks};
    FBlocks = header;
    TableEntry* entries = reinterpret_cast<TableEntry*>(header + 1);
    for (uint32_t i = 0; i < Entries; ++i)
        new (entries + i) TableEntry(FinalEntry(OpInvalid, 0, 0));
    return entries;
}

void DecodingTable::Release() {
    while (FBlocks) {
        BlockHeader* chain = FBlocks->Chain;
        gMemory.Release(FBlocks);
        FBlocks = chain;
    }
    FRoot = nullptr;
}

} // namespace Legacy
