// The notices in the main window. Portable: the book's title as the window
// names it (from the page, else the program), the web player's lines, and
// the layout at 96 and 144 DPI. Win32 (real, hidden windows): the web
// player's lines, address box and buttons and the line alone of a book
// nothing can play, centred in the panel through size changes, the buttons'
// actions, the address put on the clipboard; and the fallback leaving a
// book without the web player alone.
#include "launcher/BookTitle.h"
#include "launcher/NoticeLayout.h"
#include "launcher/NoticeText.h"
#include "tools/qbpublish/WebPlayerPage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Tag names match in either letter case and attributes are skipped. Runs of white space become one
// space, with none left at the ends. An unknown name such as &eacute; and an &amp without its
// semicolon stay as written. The numbers 0, D800 (half of a surrogate pair) and 1114112 (one past
// the last code point, 10FFFF) each become U+FFFD, while other control characters vanish. A title
// that is never closed counts as empty.
TEST(BookTitle, PageTitleReadsTheTitleElementAsABrowserDoes) {
    struct Case {
        const char* html;
        const char* title;
    } cases[] = {
        {"<html><head><title>My Book</title></head>", "My Book"},
        {"<TITLE lang=\"en\">Upper</Title>", "Upper"},
        {"<title>\n  Two\t\tlines \r\n here  </title>", "Two lines here"},
        {"<title>Tom &amp; Jerry&#39;s &lt;b&gt; &quot;x&quot;</title>", "Tom & Jerry's <b> \"x\""},
        {"<title>&#x263A; &#9731; &eacute; &amp</title>",
         "\xE2\x98\xBA \xE2\x98\x83 &eacute; &amp"},
        {"<title>&#0;&#xD800;&#1114112;</title>", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"<title>a&nbsp;b\x01\x7F&#7;c</title>", "a\xC2\xA0"
                                                 "bc"},
        {"<titles>no</titles><title>yes</title>", "yes"},
        {"<title></title>", ""},
        {"<title>   </title>", ""},
        {"<head><meta charset=\"utf-8\"></head>", ""},
        {"<title>cut short", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(c.title), PageTitle(c.html)) << c.html;
}

// Whatever qbpublish writes as the page's title reads back as it was given.
TEST(BookTitle, PageTitleReadsWhatThePublisherWrote) {
    // "a&amp;b" catches a title escaped too little or decoded twice: the page has to hold
    // a&amp;amp;b, and decoding that once gives back the five characters &amp; between a and b.
    for (const char* title : {"Quirebook sample book", "Tom & Jerry <2> \"quoted\" 'single'",
                              "Caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x93\x96", "a&amp;b"})
        EXPECT_EQ(std::string(title), PageTitle(WebPlayerPage(title))) << title;
}

// A title that is empty once trimmed counts as no title. The program's name then stands in: what
// follows the last slash or backslash, less a final .exe in either case. "old.book.EXE" loses just
// its last part, and ".exe" stays whole because cutting it would leave nothing to show.
TEST(BookTitle, TheProgramNamesABookWhosePageHasNoTitle) {
    struct Case {
        const char* html;
        const char* program;
        const char* title;
    } cases[] = {
        {"<title>From the page</title>", "C:\\Books\\Other.exe", "From the page"},
        {"<title> </title>", "C:\\Books\\Sea Stories.exe", "Sea Stories"},
        {"", "C:\\Books\\old.book.EXE", "old.book"},
        {"", "/home/reader/Book", "Book"},
        {"", "Plain.exe", "Plain"},
        {"", "C:\\Books\\.exe", ".exe"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(c.title), BookTitle(c.html, c.program)) << c.program;
}

TEST(BookTitle, ALongTitleIsCutWithAnEllipsisBetweenCharacters) {
    // Works as long as kMaxTitleLength is below 200; a larger limit would leave this title uncut.
    // The three bytes after the cut are U+2026 and come on top of the limit.
    std::string ascii(200, 'a');
    EXPECT_EQ(std::string(kMaxTitleLength, 'a') + "\xE2\x80\xA6",
              BookTitle("<title>" + ascii + "</title>", "x.exe"));
    // The limit counts characters, not bytes. With two bytes to each character the cut has to fall
    // at byte 2 * kMaxTitleLength; a limit in bytes would stop halfway through the text, and an
    // odd one would split a character.
    std::string wide;
    for (size_t i = 0; i < kMaxTitleLength + 5; ++i)
        wide += "\xC3\xA9"; // two bytes each
    std::string cut = BookTitle("<title>" + wide + "</title>", "x.exe");
    EXPECT_EQ(wide.substr(0, 2 * kMaxTitleLength) + "\xE2\x80\xA6", cut);
    // A title of just the permitted length is left whole, so the ellipsis appears from one
    // character more.
    std::string exact(kMaxTitleLength, 'b');
    EXPECT_EQ(exact, BookTitle("<title>" + exact + "</title>", "x.exe"));
}

// The flag tells whether a browser was started. With false the first line changes and a line
// asking the reader to open the address by hand comes between; the line about closing the window
// is the same in both.
TEST(WebNotice, LinesNameTheBookSayWhatClosingDoesAndWhenNoBrowserStarted) {
    EXPECT_EQ((std::vector<std::string>{"Sea Stories is open in your web browser.",
                                        "Closing this window closes the book."}),
              WebNoticeLines("Sea Stories", true));
    EXPECT_EQ(
        (std::vector<std::string>{"No web browser could be started to open Sea Stories.",
                                  "To read it, open this address in your web browser by hand.",
                                  "Closing this window closes the book."}),
        WebNoticeLines("Sea Stories", false));
}

// A stand-in for the font: 8 x 14 pixels a character at 96 DPI, scaled;
// wrapped text breaks at the wrap width into lines of that width.
TTextSize FakeMeasure(int dpi, const std::string& text, int wrap) {
    // Example at 96 DPI: 30 characters are 240 pixels wide. With a wrap width of 100 they take
    // (240 + 99) / 100 = 3 lines, so the result is 100 wide and 42 high.
    int width = int(text.size()) * ScaleToDpi(8, dpi), height = ScaleToDpi(14, dpi);
    // A wrap width of 0 asks for the size on one line, as the button labels and the full address
    // are measured. Text that fits the wrap width exactly is not broken.
    if (wrap > 0 && width > wrap)
        return TTextSize{wrap, height * ((width + wrap - 1) / wrap)};
    return TTextSize{width, height};
}

// Binds the DPI into the measuring callback, so PlaceNotice can be run without a window or a font
// and its result worked out by hand.
TNoticePlaces Place(const TNoticeContent& content, int width, int height, int dpi) {
    return PlaceNotice(content, width, height, dpi, [dpi](const std::string& text, int wrap) {
        return FakeMeasure(dpi, text, wrap);
    });
}

// The address is 80 characters long, 640 pixels in the measure above at 96 DPI: it fits on a row
// in the 1280 pixel window and is too wide for the 420 pixel one. The tests rely on both.
const TNoticeContent kWebNotice = {WebNoticeLines("Sea Stories", true),
                                   "http://127.0.0.1:49152/0123456789abcdef0123456789abcdef/"
                                   "quirebook-web/index.html",
                                   {kCopyAddressButton, kOpenAgainButton}};

// The order is fixed: lines, address, buttons. Layouts of the same content can therefore be
// compared index by index. An address of width 0 means there is none and is left out.
std::vector<TNoticeRect> AllRects(const TNoticePlaces& p) {
    std::vector<TNoticeRect> all = p.Lines;
    if (p.Address.Width)
        all.push_back(p.Address);
    all.insert(all.end(), p.Buttons.begin(), p.Buttons.end());
    return all;
}

bool Overlap(const TNoticeRect& a, const TNoticeRect& b) {
    // The comparisons are strict, so parts that merely touch do not overlap: one ending at 100 and
    // the next starting at 100 share no pixel.
    return a.Left < b.Right() && b.Left < a.Right() && a.Top < b.Bottom() && b.Top < a.Bottom();
}

// Inside the window, no two parts on top of each other, each text given
// the size it needs, the whole centred.
void ExpectSound(const TNoticeContent& content, const TNoticePlaces& p, int width, int height,
                 int dpi) {
    std::vector<TNoticeRect> all = AllRects(p);
    // These have to be ASSERTs because the loops below use one index for both the content and the
    // places. They end just this helper; the calling test goes on.
    ASSERT_EQ(content.Lines.size(), p.Lines.size());
    ASSERT_EQ(content.Buttons.size(), p.Buttons.size());
    for (size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(all[i].Left, 0);
        EXPECT_GE(all[i].Top, 0);
        EXPECT_LE(all[i].Right(), width);
        EXPECT_LE(all[i].Bottom(), height);
        for (size_t k = i + 1; k < all.size(); ++k)
            EXPECT_FALSE(Overlap(all[i], all[k])) << "with " << k;
    }
    for (size_t i = 0; i < p.Lines.size(); ++i) {
        // Measures the text again at the width the layout gave it, so a line that wraps has to
        // have been given the height of its wrapped form.
        TTextSize need = FakeMeasure(dpi, content.Lines[i], p.Lines[i].Width);
        EXPECT_EQ(need.Height, p.Lines[i].Height) << content.Lines[i];
        // For a centred part Left + Right equals the width. An odd remainder cannot be halved: 101
        // spare pixels split into 50 and 51 put the sum off by 1, which is allowed.
        EXPECT_LE(std::abs(p.Lines[i].Left + p.Lines[i].Right() - width), 1);
        if (i) {
            EXPECT_LE(p.Lines[i - 1].Bottom(), p.Lines[i].Top);
        }
    }
    for (size_t i = 0; i < p.Buttons.size(); ++i) {
        TTextSize label = FakeMeasure(dpi, content.Buttons[i], 0);
        // The label alone is not enough; a button needs at least two pixels more each way.
        EXPECT_GE(p.Buttons[i].Width, label.Width + 2) << content.Buttons[i];
        EXPECT_GE(p.Buttons[i].Height, label.Height + 2) << content.Buttons[i];
        EXPECT_GE(p.Buttons[i].Top, p.Lines.empty() ? 0 : p.Lines.back().Bottom());
    }
    // The first line is the topmost part, since the checks above keep the other lines and the
    // buttons below it. The lowest edge has to be searched for, as the address and the buttons may
    // end at different heights. Content without a single part would make front() invalid, so
    // callers pass at least one line.
    int top = all.front().Top, bottom = 0;
    for (const TNoticeRect& r : all)
        bottom = std::max(bottom, r.Bottom());
    EXPECT_LE(std::abs(top + bottom - height), 1) << top << ".." << bottom << " in " << height;
}

TEST(NoticeLayout, EveryPartFitsAndTheWholeIsCentred) {
    struct Case {
        int width, height, dpi;
    } cases[] = {{1280, 740, 96}, {1920, 1110, 144}, {2560, 1400, 192}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at " +
                     std::to_string(c.dpi));
        TNoticePlaces p = Place(kWebNotice, c.width, c.height, c.dpi);
        ExpectSound(kWebNotice, p, c.width, c.height, c.dpi);
        // A wide window: the address and the buttons on one row, in order.
        EXPECT_LE(
            std::abs(p.Address.Top + p.Address.Bottom() - p.Buttons[0].Top - p.Buttons[0].Bottom()),
            1);
        // Passes through the row from left to right: address, first button, second button. Edges
        // may touch but not cross.
        EXPECT_LE(p.Address.Right(), p.Buttons[0].Left);
        EXPECT_LE(p.Buttons[0].Right(), p.Buttons[1].Left);
        // With room to spare the address is shown in full and not narrowed, at least 640 pixels at
        // 96 DPI.
        EXPECT_GE(p.Address.Width, FakeMeasure(c.dpi, kWebNotice.Address, 0).Width);
    }
}

TEST(NoticeLayout, EveryDistanceScalesWithTheDpi) {
    // The second window is the first times 144 / 96: 1280 x 740 becomes 1920 x 1110. With the
    // window scaled too, the places should differ by that factor alone.
    TNoticePlaces at96 = Place(kWebNotice, 1280, 740, 96);
    TNoticePlaces at144 = Place(kWebNotice, 1920, 1110, 144);
    std::vector<TNoticeRect> a = AllRects(at96), b = AllRects(at144);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(i);
        // The two pixels allowed cover rounding at both sizes, in the distances themselves and in
        // the centring. The expected value is rounded down as well: 33 * 3 / 2 gives 49, not 49.5.
        for (auto [small, large] : {std::pair{a[i].Left, b[i].Left},
                                    {a[i].Top, b[i].Top},
                                    {a[i].Width, b[i].Width},
                                    {a[i].Height, b[i].Height}})
            EXPECT_LE(std::abs(small * 3 / 2 - large), 2) << small << " -> " << large;
    }
}

TEST(NoticeLayout, ANarrowWindowWrapsTheLinesAndPutsTheButtonsOnARowOfTheirOwn) {
    for (int dpi : {96, 144}) {
        SCOPED_TRACE(dpi);
        int width = ScaleToDpi(420, dpi), height = ScaleToDpi(400, dpi);
        TNoticeContent content = kWebNotice;
        // 120 letters and the 29 characters after them make 149, or 1192 pixels at 96 DPI. In a
        // window 420 wide that needs at least three lines.
        content.Lines[0] = std::string(120, 'x') + " is open in your web browser.";
        TNoticePlaces p = Place(content, width, height, dpi);
        ExpectSound(content, p, width, height, dpi);
        EXPECT_GT(p.Lines[0].Height, ScaleToDpi(14, dpi)) << "wrapped";
        // For whole pixels this means the address ends no lower than the buttons begin, so they
        // are on a row beneath it; touching is allowed.
        EXPECT_LT(p.Address.Bottom(), p.Buttons[0].Top + 1);
        EXPECT_EQ(p.Buttons[0].Top, p.Buttons[1].Top);
        // The address box is narrowed to leave a margin of 16 on each side, at 96 DPI 420 - 32 =
        // 388 pixels instead of the 640 its text would take.
        EXPECT_LE(p.Address.Width, width - 2 * ScaleToDpi(16, dpi));
    }
}

// An empty address has to give a place of width 0, which AllRects takes as absent, and no gap
// reserved for the row may push the line off the centre.
TEST(NoticeLayout, ALineAloneIsCentred) {
    TNoticeContent content = {{"This book needs the Flash Player."}, "", {}};
    TNoticePlaces p = Place(content, 800, 600, 120);
    ExpectSound(content, p, 800, 600, 120);
    EXPECT_EQ(0, p.Address.Width);
}

} // namespace

#ifdef _WIN32
#include <windows.h> // first: base/Os.h takes back the names it maps onto ...A functions

#include "TestSupport.h"

#include "base/Os.h"
#include "gui/Forms.h"
#include "gui/Panel.h"
#include "launcher/MainFrm.h"
#include "launcher/Notice.h"
#include "launcher/WebFallback.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// The panel fills the form and has no outer bevel, so its client area is as large as its bounds.
// The size tests count on that when they compare the two.
const char kFormText[] =
    "object Probe: TForm\n"
    "  Width = 500\n  Height = 400\n"
    "  object Panel1: TPanel\n    Align = alClient\n    BevelOuter = bvNone\n  end\n"
    "end\n";

// A hidden form whose panel fills it.
struct PanelFixture {
    TForm form{nullptr};
    // Points at a control of the form, found by type once the form text has been read. It is not
    // to be deleted here.
    TPanel* panel = nullptr;

    // The controls have to exist before their windows can be made, so the text is read first.
    // EXPECT stands here because the ASSERT macros return from the function, which a constructor
    // does not allow.
    PanelFixture() {
        form.ReadFormText(kFormText);
        for (int i = 0; i < form.ControlCount(); ++i)
            if (auto p = dynamic_cast<TPanel*>(form.Controls(i)))
                panel = p;
        EXPECT_NE(nullptr, panel);
        form.CreateHandleTree();
    }
};

struct Child {
    HWND wnd;
    std::string cls, text;
    RECT rect; // in the notice's client coordinates
};

std::string Lower(std::string s) {
    // tolower is undefined for negative values, which a plain char above 127 may have; hence the
    // cast.
    for (char& c : s)
        c = char(tolower(static_cast<unsigned char>(c)));
    return s;
}

// Walks the direct children from the top of the Z order downwards; the callers take this order for
// the order of lines and buttons. Texts are cut at 255 bytes, more than the test texts need.
std::vector<Child> ChildrenOf(HWND parent) {
    std::vector<Child> out;
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        char cls[64] = "", text[256] = "";
        GetClassNameA(c, cls, sizeof cls);
        GetWindowTextA(c, text, sizeof text);
        RECT r;
        GetWindowRect(c, &r);
        // A null source window means screen coordinates. The RECT is passed as two points, its top
        // left and bottom right corners.
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
        out.push_back(Child{c, Lower(cls), text, r});
    }
    return out;
}

// The lines, one below the other, then the address box and the buttons,
// each visible, centred across the client area (the address row as a
// whole), and the whole centred down it.
void ExpectCentred(HWND notice, int width, int height, const std::vector<std::string>& lines,
                   const std::string& address, const std::vector<std::string>& buttons) {
    std::vector<Child> children = ChildrenOf(notice);
    std::vector<const Child*> statics, edits, pushes;
    // A child that is neither a static nor an edit is counted as a button, so an unexpected window
    // shows up as a wrong number of buttons. The pointers lead into children, which must not
    // change from here on.
    for (const Child& c : children)
        (c.cls == "static" ? statics : c.cls == "edit" ? edits : pushes).push_back(&c);
    ASSERT_EQ(lines.size(), statics.size());
    ASSERT_EQ(address.empty() ? 0u : 1u, edits.size());
    ASSERT_EQ(buttons.size(), pushes.size());
    // The limits start reversed so that the first child sets them. Without address and buttons
    // rowRight stays 0, and the check of the row below is skipped.
    int top = height, bottom = 0, rowLeft = width, rowRight = 0;
    for (size_t i = 0; i < children.size(); ++i) {
        const Child& c = children[i];
        SCOPED_TRACE(c.text);
        // IsWindowVisible would say no for a child of a hidden form, so the child's own style bit
        // is read.
        EXPECT_TRUE(GetWindowLongA(c.wnd, GWL_STYLE) & WS_VISIBLE); // the form itself stays hidden
        EXPECT_GT(c.rect.right - c.rect.left, 0);
        EXPECT_GE(c.rect.left, 0);
        EXPECT_LE(c.rect.right, width);
        top = std::min<int>(top, c.rect.top);
        bottom = std::max<int>(bottom, c.rect.bottom);
        if (c.cls == "static") {
            EXPECT_LE(std::abs((c.rect.left + c.rect.right) - width), 1);
        } else {
            // Address and buttons are gathered into one span, because the row is centred as a
            // whole and its members are not.
            rowLeft = std::min<int>(rowLeft, c.rect.left);
            rowRight = std::max<int>(rowRight, c.rect.right);
        }
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i], statics[i]->text);
        if (i) {
            EXPECT_LE(statics[i - 1]->rect.bottom, statics[i]->rect.top);
        }
    }
    if (!address.empty()) {
        EXPECT_EQ(address, edits[0]->text);
        EXPECT_TRUE(GetWindowLongA(edits[0]->wnd, GWL_STYLE) & ES_READONLY);
    }
    for (size_t i = 0; i < buttons.size(); ++i) {
        EXPECT_EQ(buttons[i], pushes[i]->text);
        EXPECT_LE(statics.back()->rect.bottom, pushes[i]->rect.top);
    }
    if (rowRight > rowLeft) {
        EXPECT_LE(std::abs((rowLeft + rowRight) - width), 1);
    }
    // Down the window just the centre is checked, not that the parts stay inside it, unlike the
    // check across.
    EXPECT_LE(std::abs((top + bottom) - height), 1);
}

const std::vector<std::string> kWebLines = {"Sea Stories is open in your web browser.",
                                            "Closing this window closes the book."};
const char kAddress[] = "http://127.0.0.1:49152/0123456789abcdef0123456789abcdef/x.html";

// The two notices the player shows.
struct Kind {
    std::vector<std::string> lines;
    std::string address;
    std::vector<std::string> buttons;
};
// The tests of buttons, DPI and clipboard use the first entry, which has an address. The others
// run through both.
const Kind kKinds[] = {{kWebLines, kAddress, {"Copy address", "Open it again"}},
                       {{TMainForm::kNoPlayerLine}, "", {}}};

// Button i adds one to (*pressed)[i], so the vector needs an element for each button and has to
// outlive the notice. With null a press does nothing. The notice has no owner and belongs to the
// caller, who declares it after the PanelFixture so that it goes before its parent panel does.
std::unique_ptr<TNotice> MakeNotice(const Kind& k, std::vector<int>* pressed = nullptr) {
    std::vector<TNotice::TButton> buttons;
    for (size_t i = 0; i < k.buttons.size(); ++i)
        buttons.push_back({k.buttons[i], [pressed, i] {
                               if (pressed)
                                   ++(*pressed)[i];
                           }});
    return std::make_unique<TNotice>(nullptr, k.lines, k.address, buttons);
}

TEST(TNotice, ShowsItsPartsCentredInThePanel) {
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.lines[0]);
        PanelFixture f;
        auto notice = MakeNotice(k);
        // The parent is set before the handle is asked for, since a child window cannot be created
        // without a parent window.
        notice->SetParent(f.panel);
        notice->HandleNeeded();
        RECT panel = f.panel->ClientRect();
        RECT own = notice->ClientRect();
        EXPECT_EQ(panel.right, own.right);
        EXPECT_EQ(panel.bottom, own.bottom);
        EXPECT_EQ(WindowDpi(notice->Handle()), notice->Dpi());
        ExpectCentred(notice->Handle(), own.right, own.bottom, k.lines, k.address, k.buttons);
    }
}

TEST(TNotice, FollowsTheSizeOfThePanelAndItsNewLines) {
    struct Size {
        int width, height;
    } sizes[] = {{900, 700}, {320, 240}, {1200, 300}};
    for (const Kind& k : kKinds) {
        PanelFixture f;
        auto notice = MakeNotice(k);
        notice->SetParent(f.panel);
        notice->HandleNeeded();
        for (const Size& s : sizes) {
            SCOPED_TRACE(k.lines[0] + " " + std::to_string(s.width) + "x" +
                         std::to_string(s.height));
            // Just the panel is resized. The notice has to notice that by itself and lay out its
            // parts again, with no call from the test.
            f.panel->SetBounds(0, 0, s.width, s.height);
            RECT own = notice->ClientRect();
            EXPECT_EQ(s.width, own.right);
            EXPECT_EQ(s.height, own.bottom);
            ExpectCentred(notice->Handle(), s.width, s.height, k.lines, k.address, k.buttons);
        }
        std::vector<std::string> three = {"One.", "Two.", "Three."};
        // The new count differs from the old one in both kinds (two or one before, three now), so
        // lines have to be added while address and buttons stay. The size is still that of the
        // last entry in sizes, 1200 x 300.
        notice->SetLines(three);
        EXPECT_EQ(three, notice->Lines());
        ExpectCentred(notice->Handle(), 1200, 300, three, k.address, k.buttons);
    }
}

// Gives the first match in Z order, or null if there is none. An empty text matches a child with
// whatever text.
HWND ChildOfClass(HWND parent, const std::string& cls, const std::string& text = "") {
    for (const Child& c : ChildrenOf(parent))
        if (c.cls == cls && (text.empty() || c.text == text))
            return c.wnd;
    return nullptr;
}

TEST(TNotice, EachButtonRunsItsOwnActionOncePerPress) {
    PanelFixture f;
    std::vector<int> pressed(2);
    auto notice = MakeNotice(kKinds[0], &pressed);
    notice->SetParent(f.panel);
    notice->HandleNeeded();
    HWND copy = ChildOfClass(notice->Handle(), "button", "Copy address");
    HWND again = ChildOfClass(notice->Handle(), "button", "Open it again");
    ASSERT_TRUE(copy && again);
    // SendMessage returns after the click has been handled, so the counters can be read at once.
    // The second button goes first, which would expose two actions swapped.
    SendMessageA(again, BM_CLICK, 0, 0);
    EXPECT_EQ((std::vector<int>{0, 1}), pressed);
    SendMessageA(copy, BM_CLICK, 0, 0);
    SendMessageA(again, BM_CLICK, 0, 0);
    EXPECT_EQ((std::vector<int>{1, 2}), pressed);
}

// A form whose DPI changed tells the windows inside it, which lay themselves
// out anew (Windows 8.1 tells only the form).
TEST(TNotice, LaysItselfOutAgainWhenTheFormsDpiChanges) {
    PanelFixture f;
    auto notice = MakeNotice(kKinds[0]);
    notice->SetParent(f.panel);
    notice->HandleNeeded();
    HWND button = ChildOfClass(notice->Handle(), "button", "Open it again");
    ASSERT_NE(nullptr, button);
    RECT placed, moved;
    GetWindowRect(button, &placed);
    // Moves the button out of its place on purpose. Otherwise a notice that did nothing would
    // pass, as the layout for an unchanged size and DPI is the same as before.
    MoveWindow(button, 0, 0, 10, 10, FALSE);
    GetWindowRect(button, &moved);
    ASSERT_FALSE(EqualRect(&placed, &moved));
    RECT suggested = {0, 0, 500, 400};
    // The message goes to the form, not to the notice, so the form has to pass the news on. Both
    // DPI values and the rectangle's size match what a 500 pixel wide form already has.
    SendMessageA(f.form.Handle(), kDpiChanged, MAKEWPARAM(96, 96),
                 reinterpret_cast<LPARAM>(&suggested));
    RECT again;
    GetWindowRect(button, &again);
    // Both rectangles are in screen coordinates, so this also needs the form to have stayed where
    // it was.
    EXPECT_TRUE(EqualRect(&placed, &again));
    RECT form;
    GetWindowRect(f.form.Handle(), &form);
    EXPECT_EQ(500, form.right - form.left) << "the form keeps its own size";
}

// Failure to open gives a marker text that no address equals, and a clipboard without Unicode text
// gives an empty string. The data handle belongs to the clipboard: it is unlocked but not freed,
// and the text is copied before the clipboard closes.
std::wstring ClipboardText() {
    std::wstring text;
    if (!OpenClipboard(nullptr))
        return L"(clipboard not opened)";
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (auto p = static_cast<const wchar_t*>(GlobalLock(data))) {
            text = p;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

TEST(TNotice, CopyAddressPutsTheAddressOnTheClipboardAndSelectsIt) {
    PanelFixture f;
    auto notice = MakeNotice(kKinds[0]);
    notice->SetParent(f.panel);
    notice->HandleNeeded();
    // Without this an address left there by an earlier run could make the test pass.
    if (OpenClipboard(nullptr)) { // something else there before
        EmptyClipboard();
        CloseClipboard();
    }
    notice->CopyAddress();
    std::string address = kAddress;
    // The address is plain ASCII, so widening it byte by byte gives the right UTF-16 text.
    EXPECT_EQ(std::wstring(address.begin(), address.end()), ClipboardText());
    HWND edit = ChildOfClass(notice->Handle(), "edit");
    ASSERT_NE(nullptr, edit);
    DWORD from = 0, to = 0;
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    EXPECT_EQ(0u, from);
    EXPECT_EQ(address.size(), size_t(to));
}

// Text that the system code page cannot hold reaches the windows as it is.
TEST(TNotice, TextsAreUtf8) {
    PanelFixture f;
    const char title[] = "\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x93\x96 is open in your web browser.";
    TNotice notice(nullptr, {title});
    notice.SetParent(f.panel);
    notice.HandleNeeded();
    // Looked up by class alone: the search reads texts through the ANSI functions, which could not
    // match these characters. The text itself is read with GetWindowTextW below.
    HWND line = ChildOfClass(notice.Handle(), "static");
    ASSERT_NE(nullptr, line);
    wchar_t text[128] = L"";
    GetWindowTextW(line, text, 128);
    EXPECT_EQ(std::wstring(L"\u65E5\u672C \U0001F4D6 is open in your web browser."),
              std::wstring(text));
}

TEST(TWebFallback, ABookWithoutTheWebPlayerIsLeftAlone) {
    struct Case {
        const char* file; // made in the working folder, or nothing
    } cases[] = {
        {nullptr}, {"quirebook-web\\index.htm"}, {"quirebook-web\\main.html"}, {"index.html"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file ? c.file : "(nothing)");
        ScratchDir work;
        // The folder exists in each case, so its presence alone must not count as a web player.
        // Neither may a differently named page inside it nor an index.html beside it.
        ASSERT_TRUE(Os::CreateDir(work.File("quirebook-web")));
        if (c.file)
            WriteFileBytes(work.File(c.file), "<html></html>");
        PanelFixture f;
        // Counted before the call, so that a notice added and then left behind on refusal is
        // found.
        int before = f.panel->ControlCount();
        TWebFallback web;
        EXPECT_FALSE(web.Open(work.Path() + "\\", "C:\\Books\\Book.exe", f.panel));
        EXPECT_FALSE(web.Active());
        EXPECT_EQ("", web.Url());
        EXPECT_FALSE(web.FocusNotice());
        EXPECT_EQ(before, f.panel->ControlCount()) << "a notice appeared";
        web.Stop(); // nothing to stop, and no harm done
    }
}

} // namespace
#endif
