// The reader's own lists: TObjectList (an array of object references that may
// own them) and TSortedObjectList (kept sorted by Compare, with a duplicate policy).
#pragma once

#include "base/Classes.h"

#include <cstdint>
#include <vector>

class TObjectList : public TPersistent {
public:
    TObjectList() = default;
    ~TObjectList() override; // releases every item, freeing it when OwnsObjects
    TObjectList(const TObjectList&) = delete;
    TObjectList& operator=(const TObjectList&) = delete;
    const char* ClassName() const override { return "TObjectList"; }

    int32_t Count() const { return FCount; }
    int32_t Capacity() const { return FCapacity; }
    bool OwnsObjects = true;

    // Index outside 0..Count-1 raises EListError "List index out of bounds (%d)".
    TPersistent* Items(int32_t Index) const;
    // Replaces the item at Index; the item it replaces is released.
    virtual void PutItem(int32_t Index, TPersistent* Item);
    virtual int32_t Add(TPersistent* Item);
    // Count and capacity to 0. The items are not freed, even when owned: the
    // caller takes them over.
    virtual void Clear();
    virtual int32_t IndexOf(const TPersistent* Item) const;
    virtual void Insert(int32_t Index, TPersistent* Item);
    TPersistent* First() const; // on an empty list: the index error for 0
    TPersistent* Last() const;  // ... and for -1

    static constexpr int32_t MaxListSize = 536870910;

protected:
    [[noreturn]] virtual void RaiseIndexError(int32_t Index) const;
    virtual void Grow(); // 0, 4, 8, 16, 20, 24, 29, 34, ...
    virtual void ReleaseItem(TPersistent* Item);
    void InsertAt(int32_t Index, TPersistent* Item); // Index already checked
    // The capacity a full list of Capacity items grows to.
    static int32_t NextCapacity(int32_t Capacity);
    // Raises the index error with NewCapacity when it is below Count or above MaxListSize.
    void SetCapacity(int32_t NewCapacity);
    // Count is Items' size, the capacity that of Count adds; the list's own
    // items must be among them (none is released).
    void SetAllItems(const std::vector<TPersistent*>& Items);

private:
    int32_t FCount = 0;
    int32_t FCapacity = 0;
    std::vector<TPersistent*> FItems; // FCapacity slots
};

enum TDuplicatePolicy : uint8_t { dupIgnore = 0, dupAccept = 1, dupError = 2 };

class TSortedObjectList : public TObjectList {
public:
    explicit TSortedObjectList(TDuplicatePolicy Policy) : DuplicatePolicy(Policy) {}
    const char* ClassName() const override { return "TSortedObjectList"; }

    // Raises EListError "Cannot <Put> an Object in a sorted list!".
    void PutItem(int32_t Index, TPersistent* Item) override;
    int32_t Add(TPersistent* Item) override; // sorted insert; returns 0
    int32_t IndexOf(const TPersistent* Item) const override;
    // Index is ignored: the item goes to its sorted place, subject to the policy
    // (0: not inserted, the caller keeps it; 1: inserted before equal items;
    // 2: EListError "Duplicate Object index").
    void Insert(int32_t Index, TPersistent* Item) override;
    // Binary search; Index is where Target belongs.
    bool Find(const TPersistent* Target, int32_t& Index) const;
    // Adds the items with the result of Add on each in turn, in O(n log n)
    // where each Add would move the items behind its place; where the order
    // is not consistent (ConsistentOrder), in O(n log^2 n) by the searches of
    // Add. A dupIgnore or dupError list that meets equal items, or whose
    // order is not consistent, takes them through Add one by one.
    virtual void AddAll(const std::vector<TPersistent*>& Items);

    TDuplicatePolicy DuplicatePolicy;

protected:
    virtual const TPersistent* KeyOf(const TPersistent* Item) const { return Item; }
    virtual int Compare(const TPersistent* Item, const TPersistent* Target) const = 0;
    // Whether Compare orders these items as a sort would: transitive, and
    // with a sign that turns with its arguments (a tie-breaking Compare that
    // never gives 0 places the later item after the earlier one).
    virtual bool ConsistentOrder(const std::vector<TPersistent*>&) const { return true; }

private:
    template <typename ItemAt>
    bool Search(ItemAt At, int32_t Count, const TPersistent* Target, int32_t& Index) const;
    void AddOneByOne(const std::vector<TPersistent*>& New);
    std::vector<TPersistent*> AddOrder(const std::vector<TPersistent*>& New) const;
    std::vector<TPersistent*> MergedWith(const std::vector<TPersistent*>& Sorted) const;
    bool HasEqualNeighbours(const std::vector<TPersistent*>& Sorted) const;
    // Whether Add would place Later, added after Earlier, behind it.
    bool PlacedBehind(const TPersistent* Earlier, const TPersistent* Later) const {
        return Compare(KeyOf(Earlier), KeyOf(Later)) < 0;
    }
};
