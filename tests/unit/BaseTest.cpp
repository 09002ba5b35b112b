// The class-library stand-in: exceptions, Format, strings, dates, lists, components.
#include "TestSupport.h"

#include "base/Classes.h"
#include "base/DateTime.h"
#include "base/Format.h"
#include "base/ShownText.h"
#include "base/Strings.h"

// Codes without a text of their own, here 131 and 32, fall back to "I/O error" and the number.
TEST(Exception, InOutErrorMessagesFollowTheCodeTable) {
    const struct {
        int code;
        const char* text;
    } rows[] = {
        {2, "File not found"},
        {3, "Invalid filename"},
        {4, "Too many open files"},
        {5, "File access denied"},
        {100, "Read beyond end of file"},
        {101, "Disk full"},
        {106, "Invalid numeric input"},
        {131, "I/O error 131"},
        {32, "I/O error 32"},
    };
    for (const auto& r : rows) {
        // All rows share the same assertions, so the trace names the code of the row that failed.
        SCOPED_TRACE(r.code);
        EInOutError e(r.code);
        EXPECT_EQ(r.text, e.Message());
        EXPECT_EQ(r.code, e.ErrorCode());
        // Compares the characters; EXPECT_EQ on two char pointers would compare addresses.
        EXPECT_STREQ("EInOutError", e.ClassName());
    }
}

TEST(Exception, FileErrorsCarryTheirClassAndName) {
    EXPECT_THROW_MSG(RaiseFOpenError("a.zip"), "EFOpenError", "Cannot open file a.zip");
    EXPECT_THROW_MSG(RaiseFCreateError("b.txt"), "EFCreateError", "Cannot create file b.txt");
    // Catching by the base class proves the inheritance: an exception of an unrelated class would
    // leave the test uncaught and fail it.
    try {
        RaiseFOpenError("x");
    } catch (const EStreamError&) {
        SUCCEED(); // both file errors are stream errors
    }
}

TEST(Format, FormsUsedBySystem) {
    EXPECT_EQ("offline0.zip", Format("offline%d.zip", {0}));
    EXPECT_EQ("Index -1 is out of range", Format("Index %d is out of range", {-1}));
    // The precision is a least number of digits: 7 is filled up to 007, while 1234 in the next
    // line keeps its fourth digit.
    EXPECT_EQ("book.007", Format("book.%3.3d", {7}));
    EXPECT_EQ("book.1234", Format("book.%3.3d", {1234}));
    EXPECT_EQ("z05", Format("z%2.2d", {5}));
    EXPECT_EQ("Cannot open file C:\\a b.zip", Format("Cannot open file %s", {"C:\\a b.zip"}));
    EXPECT_EQ("100% sure", Format("%d%% sure", {100}));
    // Written as a subtraction because 2147483648 does not fit an int, so the plain literal would
    // have a wider type.
    EXPECT_EQ("-2147483648", Format("%d", {-2147483647 - 1}));
    // An argument of the wrong kind and, in the next line, a missing one both raise instead of
    // printing something else.
    EXPECT_THROW(Format("%d", {"text"}), EConvertError);
    EXPECT_THROW(Format("%d %d", {1}), EConvertError);
}

TEST(Strings, CaseFoldingIsAsciiOnly) {
    // 0xE9 and 0xC9 are the small and capital form of one Latin-1 letter; folding leaves both as
    // they are.
    EXPECT_EQ("ABC\xE9Z", UpperCase("abC\xE9z"));
    EXPECT_EQ("abc\xC9z", LowerCase("ABC\xC9Z"));
    EXPECT_EQ(0, CompareText("Data\\Pages.XML", "data\\pages.xml"));
    EXPECT_LT(CompareText("abc", "abcd"), 0);
    EXPECT_GT(CompareText("b", "A"), 0);
    EXPECT_NE(0, CompareText("\xE9", "\xC9")); // bytes from 128 up compare by value
    EXPECT_GT(CompareText("_", "a"), 0);       // "_" (95) sorts after the folded "A" (65)
}

TEST(Strings, PathPieces) {
    EXPECT_EQ("C:\\dir\\", ExtractFilePath("C:\\dir\\book.exe"));
    EXPECT_EQ("book.exe", ExtractFileName("C:\\dir\\book.exe"));
    EXPECT_EQ(".exe", ExtractFileExt("C:\\dir.x\\book.exe"));
    // The dot in the folder name dir.x is no extension: what counts is the part after the last
    // backslash.
    EXPECT_EQ("", ExtractFileExt("C:\\dir.x\\book"));
    EXPECT_EQ("C:\\dir\\book.zfc", ChangeFileExt("C:\\dir\\book.zip", ".zfc"));
    // With no extension to replace, the new one is appended, and the dot in the folder name is
    // left alone.
    EXPECT_EQ("C:\\dir.x\\book.zfc", ChangeFileExt("C:\\dir.x\\book", ".zfc"));
    EXPECT_EQ("a\\", IncludeTrailingBackslash("a"));
    EXPECT_EQ("a\\", IncludeTrailingBackslash("a\\"));
    EXPECT_EQ("a", ExcludeTrailingBackslash("a\\"));
    // The length 8 is given because the text begins with a NUL, at which construction from the
    // pointer alone would stop. Trim takes NULs and tabs off the ends like blanks and keeps the
    // inner blank.
    EXPECT_EQ("x y", Trim(std::string("\0 x y \t\0", 8)));
}

// The one rule both tools show outside text by: controls escaped byte by
// byte, also C1 as a raw byte or in UTF-8 and the bidirectional controls;
// other UTF-8 (whose continuation bytes lie in 0x80-0x9F too) as it is.
TEST(ShownText, EscapesWhatCouldDriveATerminal) {
    // Some literals are split after an escape because \x takes every hex digit that follows, so
    // "\x9b2J" would not mean 0x9B and a 2. In the overlong row 0xC0 starts no valid sequence: the
    // 0x9B behind it counts as a raw control and is escaped, while 0xC0 itself stays.
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"plain name.txt", "plain name.txt"},
        {"esc\x1b]0;t\x07", "esc%1B]0;t%07"},
        {"del\x7f", "del%7F"},
        {"two\nlines\t\r", "two%0Alines%09%0D"},
        {"raw c1 \x9b"
         "2J \x80",
         "raw c1 %9B2J %80"},
        {"utf-8 c1 \xc2\x9b"
         "2J",
         "utf-8 c1 %C2%9B2J"},
        {"override \xe2\x80\xae txt", "override %E2%80%AE txt"},
        {"embedding \xe2\x80\xaa isolate \xe2\x81\xa9", "embedding %E2%80%AA isolate %E2%81%A9"},
        {"caf\xc3\xa9 \xe2\x82\xac \xe2\x80\x94 \xf0\x9f\x93\x96",
         "caf\xc3\xa9 \xe2\x82\xac \xe2\x80\x94 \xf0\x9f\x93\x96"},
        {"\xe2\x80\xa9 \xe2\x81\xaa", "\xe2\x80\xa9 \xe2\x81\xaa"}, // next to the ranges
        {"latin-1 caf\xe9", "latin-1 caf\xe9"},
        {"overlong \xc0\x9b cut \xe2\x80", "overlong \xc0%9B cut \xe2%80"},
        {"100% \\ ok", "100% \\ ok"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.shown, ShownText(c.text)) << c.text;
    // With true as second argument, line feeds and tabs stay for text of several lines; the escape
    // byte is still replaced.
    EXPECT_EQ("a comment\n\tindented%1B[2J", ShownText("a comment\n\tindented\x1b[2J", true));
}

TEST(DateTime, DosDateTimeRoundTrip) {
    // 2009-07-15 13:45:58
    uint32_t dos =
        ((2009u - 1980) << 25) | (7u << 21) | (15u << 16) | (13u << 11) | (45u << 5) | 29u;
    TDateTime dt = FileDateToDateTime(dos);
    int y, m, d, h, mi, s, ms;
    DecodeDate(dt, y, m, d);
    DecodeTime(dt, h, mi, s, ms);
    EXPECT_EQ(2009, y);
    EXPECT_EQ(7, m);
    EXPECT_EQ(15, d);
    EXPECT_EQ(13, h);
    EXPECT_EQ(45, mi);
    // The packed time counts seconds in steps of two, 29 for 58, so an odd second could not
    // survive the round trip.
    EXPECT_EQ(58, s);
    EXPECT_EQ(dos, DateTimeToFileDate(dt));
    // A date is a number of days counted from 1899-12-30, which puts 2000-01-01 at 36526.
    EXPECT_DOUBLE_EQ(0.0, EncodeDate(1899, 12, 30));
    EXPECT_DOUBLE_EQ(36526.0, EncodeDate(2000, 1, 1));
}

TEST(DateTime, ImpossibleDatesRaise) {
    // The time bits stay zero, which is a valid midnight, so that the date alone can raise.
    uint32_t feb30 = ((2001u - 1980) << 25) | (2u << 21) | (30u << 16);
    EXPECT_THROW_MSG(FileDateToDateTime(feb30), "EConvertError", "Invalid argument to date encode");
    EXPECT_THROW_MSG(EncodeDate(2001, 2, 29), "EConvertError", "Invalid argument to date encode");
    // 2000 is a leap year because 400 divides it; 1900 in the next line is none, since 100 divides
    // it and 400 does not.
    EXPECT_NO_THROW(EncodeDate(2000, 2, 29));
    EXPECT_THROW(EncodeDate(1900, 2, 29), EConvertError);
}

TEST(TStringList, IndexErrorsAndText) {
    TStringList list;
    list.Add("*.*");
    list.Add("data\\*.xml");
    EXPECT_EQ(2, list.Count());
    EXPECT_EQ(1, list.IndexOf("DATA\\*.XML"));
    EXPECT_THROW_MSG(list.Strings(2), "EListError", "List index out of bounds (2)");
    EXPECT_EQ("*.*\r\ndata\\*.xml\r\n", list.Text());
    // SetText replaces the two earlier items. It takes both CR LF and a lone LF as line ends and
    // keeps a last line that has none, while Text above ends each line with CR LF.
    list.SetText("a\r\nb\nc");
    EXPECT_EQ(3, list.Count());
    EXPECT_EQ("c", list.Strings(2));
    TStringList copy;
    copy.Assign(&list);
    EXPECT_EQ("b", copy.Strings(1));
}

TEST(TPersistent, DefaultAssignRefuses) {
    TStringList list;
    TPersistent plain;
    EXPECT_THROW_MSG(list.Assign(&plain), "EConvertError",
                     "Cannot assign a TPersistent to a TStringList");
    // A null source has no class to name, so the message says nil.
    EXPECT_THROW_MSG(list.Assign(nullptr), "EConvertError", "Cannot assign a nil to a TStringList");
}

namespace {
struct Probe : TComponent {
    explicit Probe(TComponent* owner, int* freed) : TComponent(owner), FFreed(freed) {}
    ~Probe() override { ++*FFreed; }
    // Points to a counter outside the object, which can still be read after the object is gone.
    int* FFreed;
};
} // namespace

TEST(TComponent, OwnerFreesWhatItOwns) {
    int freed = 0;
    {
        TComponent owner(nullptr);
        // The owner given to the constructor takes charge of the object, so the test keeps no
        // pointer to delete.
        new Probe(&owner, &freed);
        Probe* second = new Probe(&owner, &freed);
        EXPECT_EQ(2, owner.ComponentCount());
        delete second; // an owned component freed early leaves its owner's list
        EXPECT_EQ(1, owner.ComponentCount());
        EXPECT_EQ(1, freed);
    }
    // Two and not three: the owner's destructor frees the first probe, while the second had
    // already left its list and must not be freed again.
    EXPECT_EQ(2, freed);
}

TEST(TComponent, LoadingAndDesignStates) {
    TComponent c(nullptr);
    c.BeginLoading();
    EXPECT_TRUE(c.IsLoading());
    c.Loaded();
    EXPECT_FALSE(c.IsLoading());
    c.SetDesigning(true);
    EXPECT_TRUE(c.IsDesigning());
}
