// TObjectList and TSortedObjectList: the reader's own arrays of object
// references, with the growth rule and the search by halving of the design.
#include "unzip/ObjectLists.h"

#include "base/Exception.h"
#include "base/Format.h"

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

TPersistent* TObjectList::First() const { return Items(0); }

TPersistent* TObjectList::Last() const { return Items(FCount - 1); }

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

void TObjectList::Grow() { SetCapacity(NextCapacity(FCapacity)); }

void TObjectList::SetCapacity(int32_t NewCapacity) {
    if (NewCapacity < FCount || NewCapacity > MaxListSize)
        RaiseIndexError(NewCapacity);
    FItems.resize(size_t(NewCapacity));
    FCapacity = NewCapacity;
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
bool TSortedObjectList::Find(const TPersistent* Target, int32_t& Index) const {
    int32_t low = 0, high = Count() - 1;
    bool found = false;
    const TPersistent* key = KeyOf(Target);
    while (high >= low) {
        int32_t middle = (low + high) / 2;
        int d = Compare(KeyOf(Items(middle)), key);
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
