// The reader's lists: TObjectList (growth, index errors, ownership),
// TSortedObjectList (search by halving, duplicate policies) and TSortedZip
// (the comparison of every sort mode, HasZip64, the compression rate).
#include "TestSupport.h"

#include "base/Format.h"
#include "unzip/IndexedSequence.h"
#include "unzip/ObjectLists.h"
#include "unzip/SortedZip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// An item that counts its own destruction.
struct Tracked : TPersistent {
    explicit Tracked(int v, int* deaths = nullptr) : Value(v), Deaths(deaths) {}
    // Without a counter the item dies unnoticed, which suits the tests that do not look at
    // ownership.
    ~Tracked() override {
        if (Deaths)
            ++*Deaths;
    }
    int Value;
    // Not owned. The counter has to outlive the item, so the tests declare it before the lists and
    // items that use it.
    int* Deaths;
};

// Makes two inherited members callable from the tests and adds no behaviour.
class TExposedList : public TObjectList {
public:
    using TObjectList::NextCapacity;
    using TObjectList::SetCapacity;
};

// Sorted by Value, ascending.
class TNumberList : public TSortedObjectList {
public:
    using TSortedObjectList::TSortedObjectList;

protected:
    // Compares instead of subtracting, so that values far apart cannot overflow. The casts are
    // unchecked: both the list's items and the search target have to be Tracked.
    int Compare(const TPersistent* Item, const TPersistent* Target) const override {
        int a = static_cast<const Tracked*>(Item)->Value,
            b = static_cast<const Tracked*>(Target)->Value;
        return a < b ? -1 : (a > b ? 1 : 0);
    }
};

// The values in list order. The cast is unchecked, so this is only for lists that hold Tracked
// items.
std::vector<int> Values(const TObjectList& list) {
    std::vector<int> v;
    for (int32_t i = 0; i < list.Count(); ++i)
        v.push_back(static_cast<Tracked*>(list.Items(i))->Value);
    return v;
}

TEST(TObjectList, GrowsByFourThenEightThenTheRoundedSquareRoot) {
    TObjectList list;
    std::vector<int32_t> capacities;
    // Notes the capacity each time it changes. Seventy items are just enough for the last step:
    // the 69th no longer fits into 68 and takes the list to 76.
    for (int i = 0; i < 70; ++i) {
        list.Add(new Tracked(i));
        if (capacities.empty() || capacities.back() != list.Capacity())
            capacities.push_back(list.Capacity());
    }
    EXPECT_EQ((std::vector<int32_t>{4, 8, 16, 20, 24, 29, 34, 40, 46, 53, 60, 68, 76}), capacities);
    EXPECT_EQ(70, list.Count());
}

TEST(TObjectList, NextCapacity) {
    // Up to 4 the step is 4, from 5 to 8 it is 8, and above that it is the rounded square root: 9
    // gives 9 + 3 = 12, and 24 gives 24 + 5 = 29, as 4.9 rounds up. The last row goes beyond
    // 536870911, a capacity that SetCapacity refuses in the next test: NextCapacity only
    // calculates and does not hold its result to the limit.
    const std::pair<int32_t, int32_t> cases[] = {
        {0, 4},   {1, 5},         {4, 8},
        {5, 13},  {8, 16},        {9, 12},
        {16, 20}, {24, 29},       {34, 40}, // sqrt 5.83 rounds up
        {46, 53}, {10000, 10100}, {536847745, 536870915},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        EXPECT_EQ(c.second, TExposedList::NextCapacity(c.first));
    }
}

TEST(TObjectList, CapacityAboveTheLimitOrBelowTheCountRaisesTheIndexError) {
    TExposedList list;
    EXPECT_THROW_MSG(list.SetCapacity(536870911), "EListError",
                     "List index out of bounds (536870911)");
    list.Add(new Tracked(1));
    list.Add(new Tracked(2));
    EXPECT_THROW_MSG(list.SetCapacity(1), "EListError", "List index out of bounds (1)");
    // The refused call has changed nothing: this is still the 4 from the first Add.
    EXPECT_EQ(4, list.Capacity());
    // Exactly the count is allowed, and shrinking to it keeps the items.
    list.SetCapacity(2);
    EXPECT_EQ((std::vector<int>{1, 2}), Values(list));
}

TEST(TObjectList, IndexErrorsNameTheIndex) {
    TObjectList list;
    EXPECT_THROW_MSG(list.First(), "EListError", "List index out of bounds (0)");
    // Last asks for the index Count - 1, which is -1 in an empty list, and the message shows that
    // number.
    EXPECT_THROW_MSG(list.Last(), "EListError", "List index out of bounds (-1)");
    list.Add(new Tracked(1));
    list.Add(new Tracked(2));
    // Lives on the stack. The calls below are refused, so the list must not take it over;
    // otherwise the list would later delete an object that was never allocated with new.
    Tracked extra(3, nullptr);
    EXPECT_THROW_MSG(list.Items(-1), "EListError", "List index out of bounds (-1)");
    EXPECT_THROW_MSG(list.Items(2), "EListError", "List index out of bounds (2)");
    EXPECT_THROW_MSG(list.PutItem(2, &extra), "EListError", "List index out of bounds (2)");
    EXPECT_THROW_MSG(list.Insert(-1, &extra), "EListError", "List index out of bounds (-1)");
    // Insert also accepts the index Count, to append, so with two items 3 is the first it refuses.
    // Items and PutItem already refuse 2.
    EXPECT_THROW_MSG(list.Insert(3, &extra), "EListError", "List index out of bounds (3)");
    EXPECT_EQ(2, list.Count());
}

TEST(TObjectList, InsertAddAndIndexOf) {
    TObjectList list;
    auto* a = new Tracked(1);
    auto* b = new Tracked(2);
    auto* c = new Tracked(3);
    auto* d = new Tracked(4);
    EXPECT_EQ(0, list.Add(a));
    EXPECT_EQ(1, list.Add(b));
    // The items go from 1, 2 to 3, 1, 2, which moves b from index 1 to 2.
    list.Insert(0, c);
    list.Insert(3, d); // at Count: appended
    EXPECT_EQ((std::vector<int>{3, 1, 2, 4}), Values(list));
    EXPECT_EQ(2, list.IndexOf(b));
    Tracked stranger(9);
    EXPECT_EQ(-1, list.IndexOf(&stranger));
    EXPECT_EQ(c, list.First());
    EXPECT_EQ(d, list.Last());
}

TEST(TObjectList, OwnedItemsAreFreedWithTheListOrWhenReplaced) {
    int deaths = 0;
    {
        TObjectList list;
        list.Add(new Tracked(1, &deaths));
        list.Add(new Tracked(2, &deaths));
        list.PutItem(0, new Tracked(3, &deaths));
        // PutItem frees the item it replaces at once. The two still in the list are freed when the
        // block ends, which makes three deaths with the first one.
        EXPECT_EQ(1, deaths);
        EXPECT_EQ((std::vector<int>{3, 2}), Values(list));
    }
    EXPECT_EQ(3, deaths);
}

TEST(TObjectList, ItemsNotOwnedOrClearedAreLeftAlive) {
    int deaths = 0;
    // Both items are on the stack, and the counter is declared before them because their
    // destructors still write to it at the end of the test.
    Tracked a(1, &deaths), b(2, &deaths);
    {
        TObjectList list;
        // Without ownership neither the replacement of a nor the end of the list may free
        // anything.
        list.OwnsObjects = false;
        list.Add(&a);
        list.PutItem(0, &b);
    }
    EXPECT_EQ(0, deaths);
    {
        TObjectList list;
        list.Add(&a);
        list.Add(&b);
        // This list does own its items, as that is the default, yet Clear lets go of them without
        // freeing them. Code that clears an owning list has to free the items itself. The storage
        // goes as well: the capacity returns to 0.
        list.Clear();
        EXPECT_EQ(0, list.Count());
        EXPECT_EQ(0, list.Capacity());
    }
    EXPECT_EQ(0, deaths);
}

// Adds a second 2 to the sorted list 1, 2, 3 under each policy. Ignoring and raising both leave
// the list as it was; they differ only in whether the caller hears of it.
TEST(TSortedObjectList, DuplicatePolicies) {
    struct Case {
        TDuplicatePolicy policy;
        bool raises;
        std::vector<int> order; // the Deaths pointer marks the new item as 99
    };
    const Case cases[] = {
        {dupIgnore, false, {1, 2, 3}},
        {dupAccept, false, {1, 99, 2, 3}}, // before the equal item already there
        {dupError, true, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.policy));
        TNumberList list(c.policy);
        for (int v : {3, 1, 2})
            list.Add(new Tracked(v));
        auto* twin = new Tracked(2);
        if (c.raises)
            EXPECT_THROW_MSG(list.Add(twin), "EListError", "Duplicate Object index");
        else
            EXPECT_EQ(0, list.Add(twin));
        // The new item is recognised by its address and shown as 99, because its value cannot tell
        // it from the 2 already there.
        std::vector<int> order;
        for (int32_t i = 0; i < list.Count(); ++i)
            order.push_back(list.Items(i) == twin ? 99
                                                  : static_cast<Tracked*>(list.Items(i))->Value);
        EXPECT_EQ(c.order, order);
        // An item that was not taken in still belongs to the test. One that was taken in is freed
        // by the list and must not be deleted here.
        if (std::find(order.begin(), order.end(), 99) == order.end())
            delete twin; // refused: the caller keeps it
    }
}

TEST(TSortedObjectList, InsertIgnoresTheIndexAndPutIsRefused) {
    TNumberList list(dupError);
    // Neither 99 nor -4 raises an index error: a sorted list finds the place by comparison.
    // PutItem is refused instead, since a replacement at a given index could break the order.
    list.Insert(99, new Tracked(5));
    list.Insert(-4, new Tracked(1));
    list.Insert(0, new Tracked(3));
    EXPECT_EQ((std::vector<int>{1, 3, 5}), Values(list));
    Tracked other(2);
    EXPECT_THROW_MSG(list.PutItem(0, &other), "EListError",
                     "Cannot <Put> an Object in a sorted list!");
}

TEST(TSortedObjectList, FindGivesTheInsertionPlaceAndTheFirstEqualItem) {
    // Sorted, the items are 10, 20, 20, 20, 30. A search for 20 has to give index 1, the first of
    // the three, even though index 2 in the middle is equal too. When nothing is equal, the index
    // is where the item would go: 15 at 1, 25 at 4, and 35 at 5, which is the count.
    TNumberList list(dupAccept);
    for (int v : {10, 20, 20, 20, 30})
        list.Add(new Tracked(v));
    struct Case {
        int value;
        bool found;
        int32_t index;
    };
    const Case cases[] = {{5, false, 0},  {10, true, 0}, {15, false, 1}, {20, true, 1},
                          {25, false, 4}, {30, true, 4}, {35, false, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Tracked target(c.value);
        // A value that Find cannot give, so the check shows that the index is set when nothing is
        // found as well.
        int32_t index = -7;
        EXPECT_EQ(c.found, list.Find(&target, index));
        EXPECT_EQ(c.index, index);
        // The target is a separate object that is not in the list: the sorted list's IndexOf goes
        // by comparison, not by address.
        EXPECT_EQ(c.found ? c.index : -1, list.IndexOf(&target));
    }
}

TEST(TSortedObjectList, ManyItemsInScrambledOrderComeOutSorted) {
    TNumberList list(dupError);
    // 211 is prime, so the multiples of 37 modulo 211 reach each value from 0 to 210 once: 0, 37,
    // 74, 111, 148, 185, 11 and so on. No value repeats, so dupError has nothing to raise.
    for (int i = 0; i < 211; ++i)
        list.Add(new Tracked((i * 37) % 211));
    std::vector<int> expected;
    for (int i = 0; i < 211; ++i)
        expected.push_back(i);
    EXPECT_EQ(expected, Values(list));
}

// Inserts at places drawn from a fixed generator, from the front, the back
// and between, and reads every place: as a vector that inserts the same.
TEST(TIndexedSequence, ReadsWhatAVectorInsertingTheSameHolds) {
    // Owns the items; the vector and the sequence below only hold their addresses.
    std::vector<std::unique_ptr<Tracked>> items;
    std::vector<TPersistent*> expected;
    TIndexedSequence sequence;
    uint32_t draw = 12345;
    for (int i = 0; i < 3000; ++i) {
        draw = draw * 1103515245u + 12345u;
        // In each run of seven, one insertion goes to the front, one to the back (i is the count
        // at that moment) and five to a drawn place from 0 to i. The lowest eight bits of the draw
        // are dropped, as the low bits of such a generator repeat after short periods.
        const int32_t at = i % 7 == 0 ? 0 : i % 7 == 1 ? i : int32_t((draw >> 8) % uint32_t(i + 1));
        items.emplace_back(new Tracked(i));
        expected.insert(expected.begin() + at, items.back().get());
        sequence.Insert(at, items.back().get());
    }
    // Stops the test on a wrong count, so that the loop below reads only places that exist in
    // both.
    ASSERT_EQ(3000, sequence.Count());
    EXPECT_EQ(expected, sequence.Items());
    for (int32_t i = 0; i < sequence.Count(); ++i)
        ASSERT_EQ(expected[size_t(i)], sequence.At(i)) << i;
}

// One catalogue entry for the sort tables.
struct EntryFields {
    // How the expected lists name the entry; it is not part of the entry itself. The other fields
    // have defaults, so a case states only what its sort mode compares.
    const char* label;
    const char* directory = "";
    const char* fileName = "";
    uint32_t dateTime = 0;
    int64_t compressed = 0;
    int64_t uncompressed = 0;
    uint16_t disk = 0;
    int64_t offset = 0;
};

// Returns a new entry that belongs to the caller until a list that owns its objects takes it.
TZipHeaderInfo* MakeEntry(const EntryFields& s) {
    auto* e = new TZipHeaderInfo();
    e->SetDirectory(s.directory);
    e->SetFileName(s.fileName);
    e->ModDateTime = s.dateTime;
    e->SetCompressedSize64(s.compressed);
    e->SetUncompressedSize64(s.uncompressed);
    e->DiskNumberStart = s.disk;
    e->SetRelativeOffset64(s.offset);
    return e;
}

// This helper and the three after it each set one group of fields and leave the rest at the
// defaults, so the entries of a case differ only in what is being sorted.
EntryFields Named(const char* label, const char* dir, const char* name) {
    EntryFields s;
    s.label = label;
    s.directory = dir;
    s.fileName = name;
    return s;
}
EntryFields Dated(const char* label, uint32_t dateTime) {
    EntryFields s;
    s.label = label;
    s.dateTime = dateTime;
    return s;
}
EntryFields Sized(const char* label, int64_t compressed, int64_t uncompressed) {
    EntryFields s;
    s.label = label;
    s.compressed = compressed;
    s.uncompressed = uncompressed;
    return s;
}
EntryFields Placed(const char* label, uint16_t disk, int64_t offset) {
    EntryFields s;
    s.label = label;
    s.disk = disk;
    s.offset = offset;
    return s;
}

// A DOS date in the upper 16 bits, with the time in the lower half left at 0. 1 January 2020 gives
// (40 << 9) | (1 << 5) | 1 = 0x5021, so 0x50210000. Nothing is checked, which lets the tests make
// 30 February; years have to be from 1980 to 2107 to fit.
uint32_t Dos(int y, int mo, int d) {
    return uint32_t(((y - 1980) << 9) | (mo << 5) | d) << 16;
}

struct SortCase {
    const char* what;
    TZipSortMode mode;
    std::vector<EntryFields> added; // in catalogue order
    std::vector<std::string> expected;
};

// Ties fall in two ways. In the name, directory and rate modes the later entry comes first, as
// dupAccept inserts before an equal item: "a/Y" is added after "A/y" and precedes it. In the date
// and size modes entries that tie keep the order in which they were added.
std::vector<SortCase> SortCases() {
    // Sizes at the edges of the 32-bit comparison. The low half of G2 is negative when read as
    // signed, so 2 GiB ranks below 0 and comes after it in the largest-first order. The low half
    // of G4 + 1 is just 1, so 4 GiB + 1 comes after 3. The offsets of ByNone are compared in full,
    // and there G4 comes after 0xFFFFFFFF.
    const int64_t G2 = 0x80000000, G4 = 0x100000000;
    return {
        // ASCII letters fold to upper case: 'B' < '\' and "_" sorts after letters.
        {"by name",
         ByName,
         {Named("b/x", "b", "x"), Named("A/y", "A", "y"), Named("a/Y", "a", "Y"),
          Named("_z", "", "_z"), Named("ab", "", "ab"), Named("a", "", "a")},
         {"a", "ab", "a/Y", "A/y", "b/x", "_z"}},
        {"by name, non-ASCII by value",
         ByName,
         {Named("e-acute", "", "\xE9"), Named("E", "", "E"), Named("z", "", "z")},
         {"E", "z", "e-acute"}},
        {"by file name",
         ByFileName,
         {Named("z/b", "z", "b.txt"), Named("a/c", "a", "c.txt"), Named("m/A", "m", "A.TXT"),
          Named("B", "", "B.txt")},
         {"m/A", "B", "z/b", "a/c"}},
        {"by directory",
         ByDirectoryName,
         {Named("z", "z", "1"), Named("a", "a", "2"), Named("root", "", "3"), Named("A", "A", "4")},
         {"root", "A", "a", "z"}},
        {"by date: newest first, ties keep catalogue order, no date is oldest",
         ByDate,
         {Dated("2020 first", Dos(2020, 1, 1)), Dated("2021", Dos(2021, 6, 1)),
          Dated("2020 second", Dos(2020, 1, 1)), Dated("30 February", Dos(2001, 2, 30)),
          Dated("2019", Dos(2019, 3, 3))},
         {"2021", "2020 first", "2020 second", "2019", "30 February"}},
        {"by compressed size: largest first, ties keep catalogue order",
         ByCompressedSize,
         {Sized("100 first", 100, 0), Sized("300", 300, 0), Sized("100 second", 100, 0),
          Sized("0", 0, 0)},
         {"300", "100 first", "100 second", "0"}},
        {"by compressed size: signed difference of the low halves",
         ByCompressedSize,
         {Sized("0", 0, 0), Sized("2 GiB", G2, 0)},
         {"0", "2 GiB"}},
        {"by compressed size: low halves only",
         ByCompressedSize,
         {Sized("3", 3, 0), Sized("4 GiB + 1", G4 + 1, 0)},
         {"3", "4 GiB + 1"}},
        {"by uncompressed size",
         ByUnCompressedSize,
         {Sized("10", 0, 10), Sized("30", 0, 30), Sized("10 again", 0, 10), Sized("20", 0, 20)},
         {"30", "20", "10", "10 again"}},
        {"by rate: highest first, empty last, equal rates newest first",
         ByRate,
         {Sized("50%", 50, 100), Sized("empty", 0, 0), Sized("stored", 100, 100),
          Sized("25% first", 25, 100), Sized("25% second", 50, 200)},
         {"stored", "50%", "25% second", "25% first", "empty"}},
        {"by none: disk, then 64-bit offset",
         ByNone,
         {Placed("disk 1", 1, 0), Placed("4 GiB", 0, G4), Placed("5", 0, 5),
          Placed("all ones", 0, 0xFFFFFFFF)},
         {"5", "all ones", "4 GiB", "disk 1"}},
    };
}

TEST(TSortedZip, EverySortModeOrdersAViewAndPlacesTies) {
    for (const SortCase& c : SortCases()) {
        SCOPED_TRACE(c.what);
        TSortedZip view(dupAccept, c.mode);
        // Pairs each entry's address with its label, because the entries themselves do not carry
        // one. The view owns the entries and frees them at the end of each case.
        std::vector<std::pair<TZipHeaderInfo*, std::string>> labels;
        for (const EntryFields& s : c.added) {
            TZipHeaderInfo* e = MakeEntry(s);
            labels.push_back({e, s.label});
            view.Add(e);
        }
        std::vector<std::string> order;
        // Turns the view back into labels by looking up each entry's address.
        for (int32_t i = 0; i < view.Count(); ++i)
            for (const auto& l : labels)
                if (l.first == view.Entry(i))
                    order.push_back(l.second);
        EXPECT_EQ(c.expected, order);
    }
}

TEST(TSortedZip, SameDiskAndOffsetIsADuplicateInTheCatalogue) {
    TSortedZip catalogue(dupError, ByNone);
    catalogue.Add(MakeEntry(Placed("first", 0, 400)));
    catalogue.Add(MakeEntry(Placed("other", 0, 0)));
    // Held by the test, because a refused Add leaves the entry with the caller. The list has not
    // taken it, so it is freed once.
    std::unique_ptr<TZipHeaderInfo> twin(MakeEntry(Placed("twin", 0, 400)));
    EXPECT_THROW_MSG(catalogue.Add(twin.get()), "EListError", "Duplicate Object index");
    EXPECT_EQ(2, catalogue.Count());
}

TEST(TSortedZip, HasZip64OnceAnEntryWithABlockIsAdded) {
    TSortedZip catalogue(dupError, ByNone);
    EXPECT_FALSE(catalogue.HasZip64);
    catalogue.Add(MakeEntry(Placed("small", 0, 10)));
    EXPECT_FALSE(catalogue.HasZip64);
    // An offset of 8 GiB does not fit into 32 bits, so this entry needs the zip64 block. The flag
    // then stays set when a small entry follows.
    catalogue.Add(MakeEntry(Placed("far", 0, int64_t(1) << 33)));
    EXPECT_TRUE(catalogue.HasZip64);
    catalogue.Add(MakeEntry(Placed("small again", 0, 20)));
    EXPECT_TRUE(catalogue.HasZip64);
}

// --- AddAll against Add one by one ------------------------------------------------

// Eleven entries that tie in every sort mode: full names equal but for the
// letter case, shared file and folder names, shared dates (two that are no
// date), shared sizes and rates, three places taken twice. The size modes
// compare by the signed difference of the low halves: with bigSizes 1 one
// entry states 3 GiB, which they take as smaller than 0; with bigSizes 2 a
// second one states 1.5 GiB, and they take 0 < 1.5 GiB < 3 GiB < 0, so that
// only the insertion itself tells the order.
std::vector<EntryFields> TiePool(int bigSizes) {
    // 30 February passes through Dos unchecked. The pool also uses bad + 1, which alters only the
    // time half: a different number with the same impossible day.
    const uint32_t d1 = Dos(2020, 1, 1), d2 = Dos(2021, 6, 1), bad = Dos(2001, 2, 30);
    // 3 GiB minus 0 is 0xC0000000, negative as a signed 32-bit number, while 3 GiB minus 1.5 GiB
    // is 0x60000000 and positive, as is 1.5 GiB minus 0. That closes the circle. Without big sizes
    // these entries fall back to 0, 100 and 200, which tie with others in the pool.
    const int64_t big = bigSizes > 0 ? int64_t(3) << 30 : 0,
                  half = bigSizes > 1 ? int64_t(3) << 29 : 100,
                  halfSize = bigSizes > 1 ? half : 200;
    //                 label   dir  name  date  packed  size  disk  offset
    const EntryFields pool[] = {
        {"a/x", "a", "x", d1, 100, 200, 0, 10},
        {"A/X", "A", "X", d2, 100, 400, 0, 20},
        {"b/x", "b", "x", d1, 300, 300, 0, 30},
        {"x", "", "x", bad, 0, 0, 1, 0},
        {"c/y", "c", "y", d2, 50, 100, 0, 10},
        {"y", "", "y", d1, 300, 600, 0, 5},
        {"b/y", "b", "y", bad + 1, 100, 100, 1, 0},
        {"B/x", "B", "x", d2, 25, 100, 0, 40},
        {"z", "", "z", d1, big, big, 0, int64_t(1) << 33},
        {"a/z", "a", "z", Dos(2019, 3, 3), half, halfSize, 2, 0},
        {"a/x again", "a", "x", d1, 100, 200, 0, 20},
    };
    return {std::begin(pool), std::end(pool)};
}

// What a caller can observe of a list after filling it. The items are compared by address, so
// entries that tie are still told apart. The capacity is included because AddAll has to end with
// the same one as single calls.
struct ListOutcome {
    std::vector<const TPersistent*> items;
    bool raised = false;
    bool hasZip64 = false;
    int32_t capacity = 0;
};

// Runs fill and then reads the list, also after a duplicate error. The error ends fill at that
// point, so what is compared is the state in which the failed call left the list. Exceptions of
// other types pass through.
template <typename Fill> ListOutcome Outcome(TSortedZip& list, Fill fill) {
    ListOutcome o;
    try {
        fill();
    } catch (const EListError&) {
        o.raised = true;
    }
    for (int32_t i = 0; i < list.Count(); ++i)
        o.items.push_back(list.Items(i));
    o.hasZip64 = list.HasZip64;
    o.capacity = list.Capacity();
    return o;
}

// Every policy and sort mode, entries in four orders, into an empty list and
// into one that holds some already: the same items in the same order, the
// same duplicate error, the same HasZip64 and capacity.
TEST(TSortedZip, AddAllGivesWhatAddOneByOneGives) {
    // Since 11 is prime, each multiplier visits all the entries once. {1, 0} keeps the pool's
    // order, {10, 10} gives 10, 9, 8 down to 0, {3, 0} starts 0, 3, 6, 9, 1 and {5, 4} starts 4,
    // 9, 3, 8.
    const size_t n = 11, orders[][2] = {{1, 0}, {n - 1, n - 1}, {3, 0}, {5, 4}}; // i * a + b mod n
    for (int bigSizes : {0, 1, 2}) {
        // The test owns the entries, as the same ones go into a new pair of lists for each
        // combination.
        std::vector<std::unique_ptr<TZipHeaderInfo>> entries;
        for (const EntryFields& f : TiePool(bigSizes))
            entries.emplace_back(MakeEntry(f));
        ASSERT_EQ(n, entries.size());
        for (TDuplicatePolicy policy : {dupIgnore, dupAccept, dupError}) {
            // Counts through the modes as numbers, so it relies on ByName being the first and
            // ByNone the last of them, with no gaps between.
            for (int mode = ByName; mode <= ByNone; ++mode) {
                for (const auto& order : orders) {
                    for (size_t already : {size_t(0), size_t(4)}) {
                        SCOPED_TRACE(Format("big %d policy %d mode %d order %d*i+%d held %d",
                                            {bigSizes, int(policy), mode, int(order[0]),
                                             int(order[1]), int(already)}));
                        std::vector<TPersistent*> items;
                        for (size_t i = 0; i < n; ++i)
                            items.push_back(entries[(i * order[0] + order[1]) % n].get());
                        TSortedZip one(policy, TZipSortMode(mode)), all(policy, TZipSortMode(mode));
                        // Has to come before anything is added: otherwise the first pair of lists
                        // would free entries that the later combinations still use.
                        one.OwnsObjects = all.OwnsObjects = false;
                        const std::vector<TPersistent*> first(items.begin(),
                                                              items.begin() + ptrdiff_t(already)),
                            rest(items.begin() + ptrdiff_t(already), items.end());
                        ListOutcome expected = Outcome(one, [&] {
                            for (TPersistent* item : items)
                                one.Add(item);
                        });
                        ListOutcome got = Outcome(all, [&] {
                            // The items held beforehand go in one by one in this list too. If one
                            // of them already raises, fill ends before AddAll, and the other list
                            // stops at the same item.
                            for (TPersistent* item : first)
                                all.Add(item);
                            all.AddAll(rest);
                        });
                        EXPECT_EQ(expected.items, got.items);
                        EXPECT_EQ(expected.raised, got.raised);
                        EXPECT_EQ(expected.hasZip64, got.hasZip64);
                        EXPECT_EQ(expected.capacity, got.capacity);
                    }
                }
            }
        }
    }
}

// The rate is the packed size as a percentage of the original, not the saving. It is 0 when the
// original size is 0, even if the packed size is not, and data that grew is held to 100.
TEST(CompressionRate, PercentRoundedHalfToEvenAtMost100) {
    struct Case {
        int64_t compressed, uncompressed;
        int32_t rate;
    };
    // Exact halves go to the even neighbour: 1/8 is 12.5 and gives 12, 3/8 is 37.5 and gives 38,
    // 1/200 is 0.5 and gives 0, 3/200 is 1.5 and gives 2. The last row is close to the largest
    // 64-bit number, where multiplying by 100 in 64-bit integers would overflow.
    const Case cases[] = {
        {0, 0, 0},
        {5, 0, 0},
        {0, 10, 0},
        {100, 100, 100},
        {150, 100, 100},
        {1, 8, 12},
        {3, 8, 38},
        {1, 200, 0},
        {3, 200, 2},
        {1, 3, 33},
        {2, 3, 67},
        {199, 200, 100},
        {397, 400, 99}, // 99.25
        {int64_t(1) << 40, int64_t(1) << 41, 50},
        {0x7FFFFFFFFFFFFFF0, 0x7FFFFFFFFFFFFFFF, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.compressed) + "/" + std::to_string(c.uncompressed));
        TZipHeaderInfo e;
        e.SetCompressedSize64(c.compressed);
        e.SetUncompressedSize64(c.uncompressed);
        EXPECT_EQ(c.rate, CompressionRate(e));
    }
}

} // namespace
