// TObjectList and TSortedObjectList: the reader's own arrays of object
// references, with the growth rule and the search by halving of the design.
#include "unzip/ObjectLists.h"

#include "base/Exception.h"
#include "base/Format.h"
#include "unzip/IndexedSequence.h"

#include <algorithm>
#include <cmath>

TObjectList::~TObjectList() {
    for (int32_t i = 0; i < FCount; ++i)
        TObjectList::ReleaseItem(FItems[size_t(i)]);
}

void TObjectList::RaiseIndexError(int32_t Index) const {
    throw EListError(Format("List index out of bounds (%d)", {Index}));
}

TPersistent* TObjectList::Items(int32_t Index) const {
    if (Index < 0 || Index >= FCount)
        RaiseIndexError(Index);
    return FItems[size_t(Index)];
}

void TObjectList::PutItem(int32_t Index, TPersistent* Item) {
    if (Index < 0 || Index >= FCount)
        RaiseIndexError(Index);
    TPersistent* old = FItems[size_t(Index)];
    FItems[size_t(Index)] = Item;
    if (old != Item)
        ReleaseItem(old);
}

int32_t TObjectList::Add(TPersistent* Item) {
    InsertAt(FCount, Item);
    return FCount - 1;
}

void TObjectList::Clear() {
    FCount = 0;
    FCapacity = 0;
    std::vector<TPersistent*>().swap(FItems);
}

int32_t TObjectList::IndexOf(const TPersistent* Item) const {
    for (int32_t i = 0; i < FCount; ++i)
        if (FItems[size_t(i)] == Item)
            return i;
    return -1;
}

void TObjectList::Insert(int32_t Index, TPersistent* Item) {
    if (Index < 0 || Index > FCount)
        RaiseIndexError(Index);
    InsertAt(Index, Item);
}

TPersistent* TObjectList::First() const {
    return Items(0);
}

TPersistent* TObjectList::Last() const {
    return Items(FCount - 1);
}

void TObjectList::InsertAt(int32_t Index, TPersistent* Item) {
    if (FCount == FCapacity)
        Grow();
    std::copy_backward(FItems.begin() + Index, FItems.begin() + FCount,
                       FItems.begin() + FCount + 1);
    FItems[size_t(Index)] = Item;
    ++FCount;
}

// Small lists grow by 4 or 8, larger ones by the square root of their size,
// so reading n entries reallocates about 2 * sqrt(n) times.
int32_t TObjectList::NextCapacity(int32_t Capacity) {
    if (Capacity > 8)
        return Capacity + int32_t(std::lround(std::sqrt(double(Capacity))));
    return Capacity + (Capacity > 4 ? 8 : 4);
}

void TObjectList::Grow() {
    SetCapacity(NextCapacity(FCapacity));
}

void TObjectList::SetCapacity(int32_t NewCapacity) {
    if (NewCapacity < FCount || NewCapacity > MaxListSize)
        RaiseIndexError(NewCapacity);
    FItems.resize(size_t(NewCapacity));
    FCapacity = NewCapacity;
}

void TObjectList::SetAllItems(const std::vector<TPersistent*>& Items) {
    int32_t capacity = FCapacity;
    while (capacity < int32_t(Items.size()))
        capacity = NextCapacity(capacity);
    SetCapacity(capacity);
    std::copy(Items.begin(), Items.end(), FItems.begin());
    FCount = int32_t(Items.size());
}

void TObjectList::ReleaseItem(TPersistent* Item) {
    if (OwnsObjects)
        delete Item;
}

void TSortedObjectList::PutItem(int32_t, TPersistent*) {
    throw EListError("Cannot <Put> an Object in a sorted list!");
}

int32_t TSortedObjectList::Add(TPersistent* Item) {
    Insert(0, Item);
    return 0;
}

int32_t TSortedObjectList::IndexOf(const TPersistent* Item) const {
    int32_t index = 0;
    return Find(Item, index) ? index : -1;
}

void TSortedObjectList::Insert(int32_t, TPersistent* Item) {
    int32_t at = 0;
    if (Find(Item, at)) {
        if (DuplicatePolicy == dupIgnore)
            return;
        if (DuplicatePolicy == dupError)
            throw EListError("Duplicate Object index");
    }
    InsertAt(at, Item);
}

// With dupAccept the search goes on to the left of an equal item, so an
// equal new item lands before the existing ones; otherwise it stops there.
template <typename ItemAt>
bool TSortedObjectList::Search(ItemAt At, int32_t Count, const TPersistent* Target,
                               int32_t& Index) const {
    int32_t low = 0, high = Count - 1;
    bool found = false;
    const TPersistent* key = KeyOf(Target);
    while (high >= low) {
        int32_t middle = (low + high) / 2;
        int d = Compare(KeyOf(At(middle)), key);
        if (d < 0) {
            low = middle + 1;
        } else {
            high = middle - 1;
            if (d == 0) {
                found = true;
                if (DuplicatePolicy != dupAccept)
                    low = middle;
            }
        }
    }
    Index = low;
    return found;
}

bool TSortedObjectList::Find(const TPersistent* Target, int32_t& Index) const {
    return Search([this](int32_t i) { return Items(i); }, Count(), Target, Index);
}

namespace {

// A merge sort of positions: with any Before, even an inconsistent one, it
// stays within its vectors.
template <typename Less> void MergeSort(std::vector<size_t>& v, Less Before) {
    std::vector<size_t> buffer(v.size());
    for (size_t width = 1; width < v.size(); width *= 2) {
        for (size_t from = 0; from < v.size(); from += 2 * width) {
            size_t middle = std::min(from + width, v.size()),
                   to = std::min(from + 2 * width, v.size());
            std::merge(v.begin() + from, v.begin() + middle, v.begin() + middle, v.begin() + to,
                       buffer.begin() + from, Before);
        }
        v.swap(buffer);
    }
}

} // namespace

// Add places a new item behind exactly the items already there that
// PlacedBehind says it follows. With a consistent order that makes the final
// order of any two items a matter of those two alone, so the new items can
// be sorted by it and merged into the list.
void TSortedObjectList::AddAll(const std::vector<TPersistent*>& New) {
    std::vector<TPersistent*> all;
    all.reserve(size_t(Count()) + New.size());
    for (int32_t i = 0; i < Count(); ++i)
        all.push_back(Items(i));
    all.insert(all.end(), New.begin(), New.end());
    if (all.size() <= size_t(MaxListSize) && ConsistentOrder(all)) {
        std::vector<TPersistent*> merged = MergedWith(AddOrder(New));
        if (DuplicatePolicy == dupAccept || !HasEqualNeighbours(merged)) {
            SetAllItems(merged);
            return;
        }
    }
    AddOneByOne(New);
}

// What Add on each item does, on a sequence that inserts in O(log n): the
// same searches, so the same places also for an order that no sort follows.
// The policies that may refuse an item leave it to Add itself.
void TSortedObjectList::AddOneByOne(const std::vector<TPersistent*>& New) {
    if (DuplicatePolicy != dupAccept || size_t(Count()) + New.size() > size_t(MaxListSize)) {
        for (TPersistent* item : New)
            Add(item);
        return;
    }
    TIndexedSequence sequence;
    for (int32_t i = 0; i < Count(); ++i)
        sequence.Insert(i, Items(i));
    for (TPersistent* item : New) {
        int32_t at = 0;
        Search([&sequence](int32_t i) { return sequence.At(i); }, sequence.Count(), item, at);
        sequence.Insert(at, item);
    }
    SetAllItems(sequence.Items());
}

// The new items in the order Add one by one would give them among themselves.
std::vector<TPersistent*> TSortedObjectList::AddOrder(const std::vector<TPersistent*>& New) const {
    bool inOrder = true; // as the directory of an archive in physical order is
    for (size_t i = 1; i < New.size() && inOrder; ++i)
        inOrder = PlacedBehind(New[i - 1], New[i]);
    if (inOrder)
        return New;
    std::vector<size_t> order(New.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    MergeSort(order, [&](size_t a, size_t b) {
        // a before b in the result: if a came first, b is placed behind it;
        // if b came first, a is not placed behind b.
        return a < b ? PlacedBehind(New[a], New[b]) : !PlacedBehind(New[b], New[a]);
    });
    std::vector<TPersistent*> sorted;
    sorted.reserve(New.size());
    for (size_t i : order)
        sorted.push_back(New[i]);
    return sorted;
}

// The list's items and the sorted new ones, each new item behind the items
// of the list it is placed behind.
std::vector<TPersistent*>
TSortedObjectList::MergedWith(const std::vector<TPersistent*>& Sorted) const {
    std::vector<TPersistent*> merged;
    merged.reserve(size_t(Count()) + Sorted.size());
    int32_t old = 0;
    for (TPersistent* item : Sorted) {
        while (old < Count() && PlacedBehind(Items(old), item))
            merged.push_back(Items(old++));
        merged.push_back(item);
    }
    for (; old < Count(); ++old)
        merged.push_back(Items(old));
    return merged;
}

bool TSortedObjectList::HasEqualNeighbours(const std::vector<TPersistent*>& Sorted) const {
    for (size_t i = 1; i < Sorted.size(); ++i)
        if (Compare(KeyOf(Sorted[i - 1]), KeyOf(Sorted[i])) == 0)
            return true;
    return false;
}
