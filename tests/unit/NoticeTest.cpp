// The notices in the main window (real, hidden windows on Win32): the web
// player's line and button and the line alone of a book nothing can play,
// centred in the panel through size changes, the button's action; and the
// fallback leaving a book without the web player alone.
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

const char kFormText[] =
    "object Probe: TForm\n"
    "  Width = 500\n  Height = 400\n"
    "  object Panel1: TPanel\n    Align = alClient\n    BevelOuter = bvNone\n  end\n"
    "end\n";

// A hidden form whose panel fills it.
struct PanelFixture {
    TForm form{nullptr};
    TPanel* panel = nullptr;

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
    for (char& c : s)
        c = char(tolower(static_cast<unsigned char>(c)));
    return s;
}

std::vector<Child> ChildrenOf(HWND parent) {
    std::vector<Child> out;
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        char cls[64] = "", text[256] = "";
        GetClassNameA(c, cls, sizeof cls);
        GetWindowTextA(c, text, sizeof text);
        RECT r;
        GetWindowRect(c, &r);
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
        out.push_back(Child{c, Lower(cls), text, r});
    }
    return out;
}

// The line (above the button, when there is one), centred in a client area
// of this size.
void ExpectCentred(HWND notice, int width, int height, const std::string& lineText,
                   const std::string& buttonText) {
    std::vector<Child> children = ChildrenOf(notice);
    ASSERT_EQ(buttonText.empty() ? 1u : 2u, children.size());
    const Child* line = nullptr;
    const Child* button = nullptr;
    for (const Child& c : children)
        (c.cls == "static" ? line : button) = &c;
    ASSERT_NE(nullptr, line);
    EXPECT_EQ(lineText, line->text);
    for (const Child* c : {line, button}) {
        if (!c)
            continue;
        SCOPED_TRACE(c->text);
        EXPECT_TRUE(GetWindowLongA(c->wnd, GWL_STYLE) & WS_VISIBLE); // the form itself stays hidden
        EXPECT_LE(std::abs((c->rect.left + c->rect.right) - width), 1);
        EXPECT_GT(c->rect.right - c->rect.left, 0);
    }
    int bottom = line->rect.bottom;
    if (!buttonText.empty()) {
        ASSERT_NE(nullptr, button);
        EXPECT_EQ(buttonText, button->text);
        EXPECT_LE(line->rect.bottom, button->rect.top);
        bottom = button->rect.bottom;
    }
    EXPECT_LE(std::abs((line->rect.top + bottom) - height), 1);
}

// The two notices the player shows.
struct Kind {
    const char* line;
    const char* button;
} kKinds[] = {{TWebFallback::kLine, TWebFallback::kButton}, {TMainForm::kNoPlayerLine, ""}};

std::unique_ptr<TNotice> MakeNotice(const Kind& k) {
    if (*k.button)
        return std::make_unique<TNotice>(nullptr, k.line, k.button, [] {});
    return std::make_unique<TNotice>(nullptr, k.line);
}

TEST(TNotice, ShowsItsLineAndButtonCentredInThePanel) {
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.line);
        PanelFixture f;
        auto notice = MakeNotice(k);
        notice->SetParent(f.panel);
        notice->HandleNeeded();
        RECT panel = f.panel->ClientRect();
        RECT own = notice->ClientRect();
        EXPECT_EQ(panel.right, own.right);
        EXPECT_EQ(panel.bottom, own.bottom);
        ExpectCentred(notice->Handle(), own.right, own.bottom, k.line, k.button);
    }
}

TEST(TNotice, FollowsTheSizeOfThePanel) {
    struct Size {
        int width, height;
    } sizes[] = {{900, 700}, {320, 240}, {1200, 300}};
    for (const Kind& k : kKinds) {
        PanelFixture f;
        auto notice = MakeNotice(k);
        notice->SetParent(f.panel);
        notice->HandleNeeded();
        for (const Size& s : sizes) {
            SCOPED_TRACE(std::string(k.line) + " " + std::to_string(s.width) + "x" +
                         std::to_string(s.height));
            f.panel->SetBounds(0, 0, s.width, s.height);
            RECT own = notice->ClientRect();
            EXPECT_EQ(s.width, own.right);
            EXPECT_EQ(s.height, own.bottom);
            ExpectCentred(notice->Handle(), s.width, s.height, k.line, k.button);
        }
    }
}

TEST(TNotice, TheButtonRunsItsActionOncePerPress) {
    PanelFixture f;
    int pressed = 0;
    TNotice notice(nullptr, TWebFallback::kLine, TWebFallback::kButton, [&pressed] { ++pressed; });
    notice.SetParent(f.panel);
    notice.HandleNeeded();
    HWND button = nullptr;
    for (const Child& c : ChildrenOf(notice.Handle()))
        if (c.cls == "button")
            button = c.wnd;
    ASSERT_NE(nullptr, button);
    SendMessageA(button, BM_CLICK, 0, 0);
    EXPECT_EQ(1, pressed);
    SendMessageA(button, BM_CLICK, 0, 0);
    EXPECT_EQ(2, pressed);
}

TEST(TWebFallback, ABookWithoutTheWebPlayerIsLeftAlone) {
    struct Case {
        const char* file; // made in the working folder, or nothing
    } cases[] = {
        {nullptr}, {"quirebook-web\\index.htm"}, {"quirebook-web\\main.html"}, {"index.html"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file ? c.file : "(nothing)");
        ScratchDir work;
        ASSERT_TRUE(Os::CreateDir(work.File("quirebook-web")));
        if (c.file)
            WriteFileBytes(work.File(c.file), "<html></html>");
        PanelFixture f;
        int before = f.panel->ControlCount();
        TWebFallback web;
        EXPECT_FALSE(web.Open(work.Path() + "\\", f.panel));
        EXPECT_FALSE(web.Active());
        EXPECT_EQ("", web.Url());
        EXPECT_FALSE(web.FocusNotice());
        EXPECT_EQ(before, f.panel->ControlCount()) << "a notice appeared";
        web.Stop(); // nothing to stop, and no harm done
    }
}

} // namespace
#endif
