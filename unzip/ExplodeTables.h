// The decoding tables of the implode method: multi-level lookup tables for
// canonical prefix codes of at most 16 bits. A table is indexed by the next
// bits of the stream, the first bit taken lowest; the implode decoder
// complements the bits before the lookup, since the format stores its codes
// complemented.
//
// A table is a chain of blocks of entries: the root block of 2^RootBits
// entries and the next-level blocks it links to. Every block is chained for
// release; the destructor releases them all.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Legacy {

// Operation values of a table entry.
constexpr uint8_t OpLiteral = 16;  // a final code standing for a literal byte
constexpr uint8_t OpInvalid = 99;  // no code of the tree leads here
constexpr uint8_t OpLinkBase = 16; // above: 16 + the bit width of the next-level block

struct TableEntry {
    uint8_t Op;   // <= 16: a final code, the number of extra bits that follow it
                  // (16: a literal); 17 to 32: a link; OpInvalid: an invalid code
    uint8_t Bits; // bits of the stream this entry takes
    union {
        uint16_t Value;         // a final code's value (base length, distance base, byte)
        const TableEntry* Next; // a link's next-level block
    };
};

constexpr int MaxRootBits = 9; // widest lookup a table may use

enum class TableResult { Complete, Incomplete, OverSubscribed, OutOfMemory };

// Where the blocks come from: operator new (nothrow) and delete, unless a
// test puts in an allocator that fails, to reach the out-of-memory path.
struct TableMemory {
    void* (*Allocate)(size_t Bytes); // nullptr when no memory can be had
    void (*Release)(void* Block);
};
// Installs M and returns the one it replaces.
TableMemory SetTableMemory(TableMemory M);

class DecodingTable {
public:
    DecodingTable() = default;
    ~DecodingTable() { Release(); }
    DecodingTable(const DecodingTable&) = delete;
    DecodingTable& operator=(const DecodingTable&) = delete;

    // Builds the table for the bit lengths of Count symbols (at most 256;
    // lengths 1 to 16, 0: the symbol has no code), with a root lookup of
    // RootBits (1 to MaxRootBits); next-level blocks are no wider. Symbol s
    // decodes to an entry with Op = Ops[s] and Value = Values[s]. The codes
    // are the canonical ones: shorter lengths first, within a length by
    // symbol. An incomplete tree still gets its table, with OpInvalid where
    // no code leads; an over-subscribed one gets none. Anything but Complete
    // is an error for the implode decoder.
    TableResult Build(const uint8_t* Lengths, int Count, int RootBits, const uint8_t* Ops,
                      const uint16_t* Values);
    // Releases every block; the table is empty afterwards.
    void Release();

    const TableEntry* Root() const { return FRoot; }
    int RootBits() const { return FRootBits; }

private:
    struct Builder;
    TableEntry* NewBlock(uint32_t Entries);

    struct BlockHeader {
        BlockHeader* Chain; // the block allocated before this one
    };
    BlockHeader* FBlocks = nullptr;
    const TableEntry* FRoot = nullptr;
    int FRootBits = 0;
};

} // namespace Legacy
