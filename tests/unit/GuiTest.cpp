// The GUI stand-in on Win32, with real (mostly hidden) windows: forms built
// from descriptions, the show and close sequences, the default error handler
// and its box, boxes that survive a waiting quit message, and the main form
// of the player as its description builds it.
#ifdef _WIN32
#include <windows.h> // first: base/Os.h takes back the names it maps onto ...A functions

#include "TestSupport.h"

#include "base/Os.h"
#include "gui/Application.h"
#include "gui/MessageBoxes.h"
#include "gui/Panel.h"
#include "gui/PropertyValue.h"
#include "launcher/MainFrm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Drives real windows through TApplication and two forms: the player's TMainForm and TProbeForm,
// which logs its events so that their order can be compared. A test usually creates App, lets
// CreateForm build a form from text, then shows, resizes or closes it and looks at the log, the
// window state and the queue. Message boxes go to one handler shared by the whole process, which
// BoxRecorder replaces for its lifetime. The thread's quit message is shared as well, so tests
// take it out with TakeQuit, and App removes one that is left.
const char kMainFrmText[] =
#include "launcher/MainFrmText.inc"
    ;

// Puts back a handler like main()'s: any box is a failure.
void RestoreFailingBoxHandler() {
    // The handler still returns a button code, so the code under test runs on after the failure is
    // recorded instead of waiting for a click.
    Os::SetMessageBoxHandler([](void*, const std::string& text, const std::string&, uint32_t) {
        ADD_FAILURE() << "a message box was shown without a test handler: " << text;
        return Os::idCancel;
    });
}

// Answers every box with OK and records it; the failing handler comes back afterwards.
struct BoxRecorder {
    struct Box {
        HWND owner;
        std::string text, caption;
        uint32_t flags;
        std::vector<HWND> enabledWhileUp; // of the windows the test watches
    };
    std::vector<Box> boxes;
    // Fill this before the box comes up. While it is empty, enabledWhileUp stays empty as well and
    // says nothing about the windows.
    std::vector<HWND> watched;

    BoxRecorder() {
        // The handler holds this, so the recorder has to stay where it was constructed. The
        // destructor puts another handler in place before the members go.
        Os::SetMessageBoxHandler([this](void* owner, const std::string& text,
                                        const std::string& caption, uint32_t flags) {
            Box b{static_cast<HWND>(owner), text, caption, flags, {}};
            // The state is sampled while the caller still waits for the answer, as windows
            // disabled for the box are enabled again once it returns.
            for (HWND w : watched)
                if (IsWindowEnabled(w))
                    b.enabledWhileUp.push_back(w);
            boxes.push_back(b);
            return Os::idOk;
        });
    }
    ~BoxRecorder() { RestoreFailingBoxHandler(); }
};

// Takes a waiting quit message out of the queue; its exit code, or -1.
int TakeQuit() {
    MSG msg;
    // Both ends of the filter are WM_QUIT, so other posted messages stay in the queue. A quit
    // posted with exit code -1 would look like none.
    return PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) ? int(msg.wParam) : -1;
}

// A form that records its events in order.
class TProbeForm : public TForm {
public:
    // The names are registered in the constructor because ReadFormText looks them up when it meets
    // Panel1 or an event property. Each handler is stored with its event type: ProbeClose is a
    // TCloseEvent and cannot be found for OnShow.
    explicit TProbeForm(TComponent* AOwner) : TForm(AOwner) {
        RegisterField("Panel1", Panel1);
        RegisterMethod("ProbeShow", TNotifyEvent([this](TComponent*) { Shown(); }));
        RegisterMethod("ProbeResize", TNotifyEvent([this](TComponent*) { Resized(); }));
        RegisterMethod("ProbeCreate",
                       TNotifyEvent([this](TComponent*) { events.push_back("create"); }));
        // The proposed action is logged before it is overwritten, so the log shows what the form
        // suggested and closeAction decides what happens.
        RegisterMethod("ProbeClose", TCloseEvent([this](TComponent*, TCloseAction& a) {
                           events.push_back(a == caHide ? "close(hide)" : "close(?)");
                           a = closeAction;
                       }));
    }
    const char* ClassName() const override { return "TProbeForm"; }

    // Set by the form reader when it creates the object of this name; Shown uses it without a
    // check, so the text must contain the panel.
    TPanel* Panel1 = nullptr;
    std::vector<std::string> events;
    // The answer ProbeClose gives; set it before closing.
    TCloseAction closeAction = caHide;
    bool maximiseOnShow = false;
    bool failOnShow = false;
    bool failOnResize = false;
    // Holds left, top, width and height in that order, so right is a width and bottom a height,
    // not edges.
    RECT panelAtShow = {};
    bool panelWindowAtShow = false;

private:
    // Logs "show" before and "show done" after the optional maximising, so a resize logged between
    // them happened inside SetWindowState. The panel is measured after maximising, and the
    // exception comes last so that the log and the measurements are complete even when showing
    // fails.
    void Shown() {
        events.push_back("show");
        panelWindowAtShow = Panel1->HandleAllocated();
        if (maximiseOnShow)
            SetWindowState(wsMaximized);
        panelAtShow = {Panel1->Left(), Panel1->Top(), Panel1->Width(), Panel1->Height()};
        events.push_back("show done");
        if (failOnShow)
            throw Exception("The show failed");
    }
    // Logs before it may throw, so a failing resize is still in the log.
    void Resized() {
        events.push_back("resize");
        if (failOnResize)
            throw Exception("Resizing failed");
    }
};

// The class here must equal ClassName(), or the reading is refused. Panel1 is aligned to the
// client area and has no stored bounds, so its size in the tests comes from the alignment.
const char kProbeText[] =
    "object Probe: TProbeForm\n"
    "  Left = 50\n  Top = 60\n  Width = 300\n  Height = 200\n"
    "  Caption = 'Probe'\n"
    "  OnClose = ProbeClose\n  OnCreate = ProbeCreate\n"
    "  OnResize = ProbeResize\n  OnShow = ProbeShow\n"
    "  object Panel1: TPanel\n    Align = alClient\n    BevelOuter = bvNone\n  end\n"
    "end\n";

// An initialised application object for one test.
struct App {
    TApplication app;
    App() {
        app.Initialize();
        app.SetTitle("Probe Title");
    }
    // The quit message belongs to the thread and would outlast the application object. This body
    // runs before the member app is destroyed.
    ~App() { TakeQuit(); } // nothing may leak into the next test
};

// --- building forms ------------------------------------------------------------------

TEST(TMainForm, TheDescriptionBuildsTheFormItsPanelAndThePlayerControl) {
    // Neither an owner nor an application object is needed to read a description.
    TMainForm form(nullptr);
    form.ReadFormText(kMainFrmText);
    ASSERT_NE(nullptr, form.Panel1);
    ASSERT_NE(nullptr, form.FlashHost1);
    EXPECT_EQ("MainForm", form.Name);
    EXPECT_EQ("Quirebook", form.Caption());
    EXPECT_EQ((std::vector<int>{194, 168, 696, 480}),
              (std::vector<int>{form.Left(), form.Top(), form.Width(), form.Height()}));
    EXPECT_EQ(clBtnFace, form.Color);
    // The description says DEFAULT_CHARSET, which Windows defines as 1.
    EXPECT_EQ(1, form.Font.Charset);
    EXPECT_EQ(clWindowText, form.Font.Color);
    EXPECT_EQ(-11, form.Font.Height);
    EXPECT_EQ("MS Sans Serif", form.Font.Name);
    EXPECT_EQ(0, form.Font.Style);
    EXPECT_FALSE(form.OldCreateOrder);
    EXPECT_EQ(96, form.PixelsPerInch);
    EXPECT_EQ(13, form.TextHeight);
    // The description only names the handlers; each must have been found among the form's
    // registered methods.
    EXPECT_TRUE(form.OnClose && form.OnCreate && form.OnResize && form.OnShow);
    EXPECT_FALSE(form.Visible()) << "a form is created invisible";
    EXPECT_EQ(wsNormal, form.WindowState());

    EXPECT_EQ(&form, form.Panel1->Parent());
    EXPECT_EQ(alClient, form.Panel1->Align());
    EXPECT_EQ(bvNone, form.Panel1->BevelOuter);
    EXPECT_EQ(0, form.Panel1->TabOrder);
    // The stored bounds are still in place although the panel is aligned to the client area: no
    // window exists yet.
    EXPECT_EQ((std::vector<int>{0, 0, 688, 453}),
              (std::vector<int>{form.Panel1->Left(), form.Panel1->Top(), form.Panel1->Width(),
                                form.Panel1->Height()}));

    TFlashHost& host = *form.FlashHost1;
    EXPECT_EQ(form.Panel1, host.Parent());
    EXPECT_EQ((std::vector<int>{144, 120, 401, 217}),
              (std::vector<int>{host.Left(), host.Top(), host.Width(), host.Height()}));
    // Booleans and strings have reached the typed settings, no longer as the identifiers and
    // quoted text of the description.
    EXPECT_FALSE(host.Settings.Playing);
    EXPECT_TRUE(host.Settings.Loop);
    EXPECT_EQ("Window", host.Settings.WMode);
    EXPECT_EQ("ShowAll", host.Settings.Scale);
    EXPECT_EQ("High", host.Settings.Quality2);
    EXPECT_FALSE(host.Settings.AllowFullscreen);
    EXPECT_EQ("", host.Movie());
    EXPECT_FALSE(form.HandleAllocated()) << "reading creates no window";
}

TEST(FormLoader, ErrorsNameTheObjectAndProperty) {
    struct Case {
        std::string text;
        const char* cls;
        const char* message;
    };
    const std::string head = "object Probe: TProbeForm\n";
    // Errors in a property are prefixed with the innermost object and the property, as in
    // Panel1.Align. An unknown class, a wrong form class and a parser error keep their own text.
    // ProbeClose does exist, but as a close event, so for OnShow it counts as not found.
    const Case cases[] = {
        {head + "  object X: TFoo\n  end\nend", "EClassNotFound", "Class TFoo not found"},
        {head + "  Shape = 3\nend", "EReadError",
         "Error reading Probe.Shape: Property Shape does not exist"},
        {head + "  OnShow = Nothing\nend", "EReadError",
         "Error reading Probe.OnShow: Method Nothing not found"},
        {head + "  OnShow = ProbeClose\nend", "EReadError",
         "Error reading Probe.OnShow: Method ProbeClose not found"},
        {head + "  Left = 'x'\nend", "EReadError",
         "Error reading Probe.Left: Invalid property value"},
        {head + "  object Panel1: TPanel\n    Align = alMiddle\n  end\nend", "EReadError",
         "Error reading Panel1.Align: Invalid property value"},
        {"object Other: TOtherForm\nend", "EReadError",
         "The description is of class TOtherForm, not TProbeForm"},
        {head + "  Left = )\nend", "EParserError",
         "Form description, line 2: Property value expected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A new form for each case, so that nothing set before one error carries over into the
        // next.
        TProbeForm form(nullptr);
        EXPECT_THROW_MSG(form.ReadFormText(c.text), c.cls, c.message);
    }
}

TEST(FormLoader, AFieldOfTheWrongTypeIsRefused) {
    TMainForm form(nullptr);
    std::string text = kMainFrmText;
    size_t at = text.find("object FlashHost1: TFlashHost");
    ASSERT_NE(std::string::npos, at);
    // The text replaced is 29 characters long, and the spaces after TPanel bring the new text to
    // the same length.
    text.replace(at, 29, "object FlashHost1: TPanel    ");
    // The player's settings are no panel properties: the first one stops the reading.
    EXPECT_THROW(form.ReadFormText(text), EReadError);
}

TEST(TMainForm, WithoutPlayerMovieIsOnlyStoredAndPlayDoesNothing) {
    HKEY key;
    // The checks below hold only where no player can be created, so the test is skipped if the
    // control's class is registered.
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID\\{D27CDB6E-AE6D-11cf-96B8-444553540000}", 0,
                      KEY_READ, &key) == ERROR_SUCCESS) {
        RegCloseKey(key);
        GTEST_SKIP() << "a Flash control is registered in this prefix";
    }
    App a;
    TMainForm* form = nullptr;
    a.app.CreateForm(form, kMainFrmText);
    // CreateForm makes the form's own window only; this call adds those of the panel and the
    // control without a call to Show.
    form->CreateHandleTree();
    EXPECT_TRUE(form->FlashHost1->HandleAllocated());
    EXPECT_FALSE(form->FlashHost1->PlayerActive());
    form->FlashHost1->SetMovie("C:\\books\\main.swf");
    EXPECT_EQ("C:\\books\\main.swf", form->FlashHost1->Movie());
    // Without a player the call must simply return; an exception would fail the test.
    form->FlashHost1->Play();
    EXPECT_EQ("", form->WorkFolder()) << "FormCreate ran";
}

TEST(TMainForm, ShownWithoutPayloadItMaximisesFailsOnceAndAsksToClose) {
    // Declared before App and so destroyed after it: the recorder still answers while the
    // application is taken down.
    BoxRecorder boxes;
    App a;
    TMainForm* form = nullptr;
    a.app.CreateForm(form, kMainFrmText);
    form->Show(); // the test program carries no trailer: PlayBook fails at once
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_EQ("Fail to play!", boxes.boxes[0].text);
    EXPECT_EQ("Quirebook", boxes.boxes[0].caption) << "the main window's caption";
    EXPECT_EQ(uint32_t(MB_OK | MB_ICONERROR), boxes.boxes[0].flags);
    EXPECT_EQ(form->Handle(), boxes.boxes[0].owner);
    // Zero is the exit code of the quit message; without one TakeQuit would give -1.
    EXPECT_EQ(0, TakeQuit()) << "the close asked for termination";
    EXPECT_TRUE(IsZoomed(form->Handle())) << "maximised before the book was prepared";
    // A client rectangle starts at 0, 0, so its right and bottom are the width and height the
    // control must have.
    RECT client;
    GetClientRect(form->Panel1->Handle(), &client);
    EXPECT_EQ((std::vector<int>{0, 0, int(client.right), int(client.bottom)}),
              (std::vector<int>{form->FlashHost1->Left(), form->FlashHost1->Top(),
                                form->FlashHost1->Width(), form->FlashHost1->Height()}))
        << "the player control fills the panel";
    EXPECT_EQ("", form->WorkFolder());
}

// --- showing -------------------------------------------------------------------------

TEST(TCustomForm, ShowingCreatesTheWindowsThenFiresOnShowMaximisedWithAResize) {
    App a;
    TProbeForm* form = nullptr;
    a.app.CreateForm(form, kProbeText);
    EXPECT_TRUE(form->HandleAllocated()) << "the form's window exists, hidden";
    EXPECT_FALSE(IsWindowVisible(form->Handle()));
    EXPECT_FALSE(form->Panel1->HandleAllocated());
    form->maximiseOnShow = true;
    // Drops "create" and whatever else was logged while the form was built, so that index 0 is the
    // first event of showing.
    form->events.clear();
    form->Show();
    EXPECT_TRUE(form->panelWindowAtShow);
    // Maximising may bring more than one resize, so only a minimum is asked for and the end is
    // checked with back().
    ASSERT_GE(form->events.size(), 3u);
    EXPECT_EQ("show", form->events[0]);
    EXPECT_EQ("resize", form->events[1]) << "maximising inside OnShow resizes at once";
    EXPECT_EQ("show done", form->events.back());
    RECT client;
    GetClientRect(form->Handle(), &client);
    // The right of panelAtShow is the panel's width, and the client rectangle starts at 0, so
    // equal numbers mean equal widths.
    EXPECT_EQ(client.right, form->panelAtShow.right) << "the panel already fills the client area";
    EXPECT_EQ(client.bottom, form->panelAtShow.bottom);
    EXPECT_TRUE(IsWindowVisible(form->Handle()));
    EXPECT_TRUE(IsZoomed(form->Handle()));
    EXPECT_EQ(wsMaximized, form->WindowState());
}

TEST(TCustomForm, AnErrorOutOfOnShowIsReportedAndTheShowingCompleted) {
    BoxRecorder boxes;
    App a;
    TProbeForm* form = nullptr;
    a.app.CreateForm(form, kProbeText);
    form->failOnShow = true;
    form->Show();
    ASSERT_EQ(1u, boxes.boxes.size());
    // The handler adds a full stop to the message thrown as "The show failed".
    EXPECT_EQ("The show failed.", boxes.boxes[0].text);
    EXPECT_EQ("Probe Title", boxes.boxes[0].caption);
    EXPECT_EQ(uint32_t(MB_OK | MB_ICONERROR), boxes.boxes[0].flags);
    EXPECT_TRUE(IsWindowVisible(form->Handle()));
}

TEST(TCustomForm, AnErrorOutOfAMessageHandlerReachesTheDefaultBox) {
    BoxRecorder boxes;
    App a;
    TProbeForm* form = nullptr;
    a.app.CreateForm(form, kProbeText);
    form->Show();
    form->failOnResize = true;
    form->SetBounds(10, 10, 320, 240); // WM_SIZE runs OnResize inside the window procedure
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_EQ("Resizing failed.", boxes.boxes[0].text);
    // The new size stands although the handler threw, and SetBounds returned normally: the error
    // went to the box, not to the caller.
    EXPECT_EQ(320, form->Width());
}

// --- closing -------------------------------------------------------------------------

TEST(TCustomForm, ClosingTheMainFormRunsOnCloseThenPostsTheQuitAndDestroysNothing) {
    App a;
    TProbeForm* form = nullptr;
    a.app.CreateForm(form, kProbeText);
    form->Show();
    form->events.clear();
    // SendMessageA returns only when the message has been handled, so the log can be checked at
    // once.
    SendMessageA(form->Handle(), WM_CLOSE, 0, 0);
    // The handler left the action at caHide, yet the window stays visible below: for the main form
    // that action means termination.
    EXPECT_EQ((std::vector<std::string>{"close(hide)"}), form->events);
    EXPECT_EQ(0, TakeQuit()) << "termination posts the quit message";
    EXPECT_TRUE(a.app.Terminated());
    EXPECT_TRUE(IsWindow(form->Handle()));
    EXPECT_TRUE(IsWindowVisible(form->Handle())) << "the main form is not hidden";
}

TEST(TCustomForm, CloseActionsOfAFormThatIsNotTheMainForm) {
    App a;
    TProbeForm* mainForm = nullptr;
    // The form created first becomes the main form; those created in the loop are ordinary ones.
    a.app.CreateForm(mainForm, kProbeText);
    struct Case {
        TCloseAction action;
        bool visibleAfter;
    };
    // With caHide the window disappears, with caNone the close has no effect.
    for (Case c : {Case{caHide, false}, Case{caNone, true}}) {
        TProbeForm* other = nullptr;
        a.app.CreateForm(other, kProbeText);
        other->Show();
        other->closeAction = c.action;
        other->Close();
        EXPECT_EQ(c.visibleAfter, bool(IsWindowVisible(other->Handle()))) << c.action;
        EXPECT_EQ(-1, TakeQuit()) << "only the main form ends the application";
    }
}

TEST(TCustomForm, ACloseQueryRefusalStopsTheClose) {
    App a;
    TProbeForm* form = nullptr;
    a.app.CreateForm(form, kProbeText);
    // The query comes before OnClose, so a refusal leaves the log empty and posts no quit.
    form->OnCloseQuery = [](TComponent*, bool& canClose) { canClose = false; };
    form->events.clear();
    form->Close();
    EXPECT_TRUE(form->events.empty());
    EXPECT_EQ(-1, TakeQuit());
}

TEST(TCustomForm, AHeldCloseRequestIsRecordedNotCarriedOut) {
    App a;
    TProbeForm* form = nullptr;
    a.app.CreateForm(form, kProbeText);
    form->events.clear();
    form->HoldCloseRequests();
    SendMessageA(form->Handle(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(form->events.empty());
    EXPECT_EQ(-1, TakeQuit());
    // Returns whether a close was asked for during the hold and forgets it, so the second call
    // gives false. It does not close the form itself: the log further down holds a single entry,
    // from the explicit Close.
    EXPECT_TRUE(form->ReleaseCloseRequests());
    EXPECT_FALSE(form->ReleaseCloseRequests()) << "released once, forgotten";
    form->Close();
    EXPECT_EQ((std::vector<std::string>{"close(hide)"}), form->events);
    EXPECT_EQ(0, TakeQuit());
}

// --- the default error handler -------------------------------------------------------

TEST(TApplication, TheDefaultHandlerDropsEAbortAndShowsEverythingElse) {
    BoxRecorder boxes;
    App a;
    struct Case {
        std::exception_ptr error;
        const char* shown; // nullptr: no box
    };
    // A full stop is added to "I/O error 112" and to the plain C++ message, but not to a text
    // ending in a quotation mark or to an empty one. A null shown means no box at all, while ""
    // means a box with empty text.
    const Case cases[] = {
        {std::make_exception_ptr(EAbort("silent")), nullptr},
        {std::make_exception_ptr(EInOutError(112)), "I/O error 112."},
        {std::make_exception_ptr(Exception("Fail to create directory: \r\n\r\n\"C:\\t\\x\\\"")),
         "Fail to create directory: \r\n\r\n\"C:\\t\\x\\\""},
        {std::make_exception_ptr(Exception("")), ""},
        {std::make_exception_ptr(std::runtime_error("plain C++ error")), "plain C++ error."},
    };
    for (const Case& c : cases) {
        // One recorder serves all cases, so each starts from an empty list.
        boxes.boxes.clear();
        a.app.HandleException(c.error);
        if (!c.shown) {
            EXPECT_TRUE(boxes.boxes.empty());
            continue;
        }
        ASSERT_EQ(1u, boxes.boxes.size()) << c.shown;
        EXPECT_EQ(c.shown, boxes.boxes[0].text);
        EXPECT_EQ("Probe Title", boxes.boxes[0].caption);
        EXPECT_EQ(uint32_t(MB_OK | MB_ICONERROR), boxes.boxes[0].flags);
        EXPECT_EQ(a.app.Handle(), boxes.boxes[0].owner) << "no main form: the application owns it";
    }
}

TEST(TApplication, TheDefaultBoxIsOwnedByTheApplicationAndDisablesAllWindows) {
    BoxRecorder boxes;
    App a;
    TProbeForm* mainForm = nullptr;
    TProbeForm* other = nullptr;
    a.app.CreateForm(mainForm, kProbeText);
    a.app.CreateForm(other, kProbeText);
    mainForm->Show();
    other->Show();
    // Set before the error is raised, as the recorder looks at these windows only at the moment of
    // the box.
    boxes.watched = {mainForm->Handle(), other->Handle()};
    a.app.HandleException(std::make_exception_ptr(Exception("Disk full")));
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_EQ(a.app.Handle(), boxes.boxes[0].owner) << "not the visible main form";
    EXPECT_TRUE(boxes.boxes[0].enabledWhileUp.empty()) << "every window is disabled while it is up";
    EXPECT_TRUE(IsWindowEnabled(mainForm->Handle()));
    EXPECT_TRUE(IsWindowEnabled(other->Handle())) << "and enabled again afterwards";
}

TEST(ShowMessageBox, AWaitingQuitIsHeldForTheTimeOfTheBox) {
    // Starts as true so that the test also fails if the handler is never called.
    bool quitDuringBox = true;
    Os::SetMessageBoxHandler([&](void*, const std::string&, const std::string&, uint32_t) {
        MSG msg;
        // PM_NOREMOVE only looks: a quit message found here would stay in the queue.
        quitDuringBox = PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != 0;
        return Os::idOk;
    });
    // A code other than 0 shows that the quit taken out afterwards carries the original value and
    // not a default.
    PostQuitMessage(7);
    EXPECT_EQ(Os::idOk, ShowMessageBox(nullptr, "text", "caption", MB_OK));
    EXPECT_FALSE(quitDuringBox);
    EXPECT_EQ(7, TakeQuit()) << "posted again with its exit code";
    // The handler refers to a local variable, so it is replaced before the test returns.
    RestoreFailingBoxHandler();
}

} // namespace
#endif
