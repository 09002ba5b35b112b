// TIndexedSequence: split and join on a tree ordered by position, a heap by
// priority. The priorities come from a fixed generator, so a run is the same
// every time, and do not depend on the items, so no input can unbalance it.
#include "unzip/IndexedSequence.h"

TPersistent* TIndexedSequence::At(int32_t Index) const {
    int32_t n = Root;
    for (;;) {
        const Node& node = FNodes[size_t(n)];
        int32_t left = SizeOf(node.Left);
        if (Index == left)
            return node.Item;
        if (Index < left) {
            n = node.Left;
        } else {
            // Skips the left subtree and this node: with 3 items on the left, index 5 becomes
            // index 1 on the right.
            Index -= left + 1;
            n = node.Right;
        }
    }
}

void TIndexedSequence::Insert(int32_t Index, TPersistent* Item) {
    FSeed ^= FSeed << 13; // xorshift32
    FSeed ^= FSeed >> 17;
    FSeed ^= FSeed << 5;
    // Appended before the split, because growing FNodes would invalidate the references Split
    // holds into it.
    FNodes.push_back({Item, FSeed, 1, -1, -1});
    int32_t left = -1, right = -1;
    // The item now at Index falls into the right part, so the new one lands just before it.
    Split(Root, Index, left, right);
    Root = Join(Join(left, int32_t(FNodes.size() - 1)), right);
}

std::vector<TPersistent*> TIndexedSequence::Items() const {
    std::vector<TPersistent*> items;
    items.reserve(size_t(Count()));
    std::vector<int32_t> path;
    for (int32_t n = Root; n >= 0 || !path.empty();) {
        // In-order walk without recursion: path holds the nodes whose left side is still being
        // visited.
        if (n >= 0) {
            path.push_back(n);
            n = FNodes[size_t(n)].Left;
        } else {
            n = path.back();
            path.pop_back();
            items.push_back(FNodes[size_t(n)].Item);
            n = FNodes[size_t(n)].Right;
        }
    }
    return items;
}

void TIndexedSequence::Update(int32_t n) {
    Node& node = FNodes[size_t(n)];
    node.Size = 1 + SizeOf(node.Left) + SizeOf(node.Right);
}

void TIndexedSequence::Split(int32_t n, int32_t Index, int32_t& Left, int32_t& Right) {
    if (n < 0) {
        Left = Right = -1;
        return;
    }
    Node& node = FNodes[size_t(n)];
    if (SizeOf(node.Left) < Index) {
        // The left subtree and this node count towards Index: with 2 items on the left and Index
        // 4, 1 more comes from the right. The child's number is passed by value, so its link can
        // receive the result.
        Split(node.Right, Index - SizeOf(node.Left) - 1, node.Right, Right);
        Left = n;
    } else {
        Split(node.Left, Index, Left, node.Left);
        Right = n;
    }
    // Sizes are recounted after the recursion, once the changed child is final.
    Update(n);
}

int32_t TIndexedSequence::Join(int32_t Left, int32_t Right) {
    if (Left < 0)
        return Right;
    if (Right < 0)
        return Left;
    // The higher priority becomes the root, which keeps the heap order; item order holds because
    // Right joins only at Left's right edge, or Left at Right's left edge.
    if (FNodes[size_t(Left)].Priority > FNodes[size_t(Right)].Priority) {
        FNodes[size_t(Left)].Right = Join(FNodes[size_t(Left)].Right, Right);
        Update(Left);
        return Left;
    }
    FNodes[size_t(Right)].Left = Join(Left, FNodes[size_t(Right)].Left);
    Update(Right);
    return Right;
}
