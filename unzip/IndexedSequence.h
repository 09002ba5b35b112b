// A sequence of object references that inserts at an index and reads at an
// index in O(log n) steps (expected): a tree kept balanced by random
// priorities, each node counting the items below it.
#pragma once

#include "base/Classes.h"

#include <cstdint>
#include <vector>

class TIndexedSequence {
public:
    int32_t Count() const { return Root < 0 ? 0 : FNodes[size_t(Root)].Size; }
    TPersistent* At(int32_t Index) const;          // 0 <= Index < Count
    void Insert(int32_t Index, TPersistent* Item); // 0 <= Index <= Count
    std::vector<TPersistent*> Items() const;       // in sequence order

private:
    struct Node {
        TPersistent* Item;
        uint32_t Priority;
        int32_t Size, Left, Right;
    };
    int32_t SizeOf(int32_t n) const { return n < 0 ? 0 : FNodes[size_t(n)].Size; }
    void Update(int32_t n);
    // The first Index items into Left, the rest into Right.
    void Split(int32_t n, int32_t Index, int32_t& Left, int32_t& Right);
    int32_t Join(int32_t Left, int32_t Right); // all of Left before all of Right

    std::vector<Node> FNodes;
    int32_t Root = -1;
    uint32_t FSeed = 0x9E3779B9u;
};
