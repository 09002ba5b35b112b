// Forms: top-level windows made from a form description, with their create,
// show, resize and close events, the close sequence and the window state.
//
// Close sequence: the form is asked whether it may close (OnCloseQuery),
// OnClose runs with the action "hide"; for the application's main form the
// application's termination is then requested (a quit message is posted)
// and nothing is destroyed yet; another form is hidden, minimised or freed as
// the action says.
//
// Error policy: loading raises EReadError, EParserError, EClassNotFound or
// EResNotFound; an error out of OnShow goes to the application's default
// error handler and the showing is completed; other event errors pass to the
// caller (for a message handler: to the window procedure's guard).
#pragma once

#include "gui/ClassRegistry.h"
#include "gui/Controls.h"
#include "gui/Graphics.h"
#include "gui/ShowCommand.h"

#include <functional>
#include <map>
#include <string>

QB_DECLARE_EXCEPTION(EResNotFound, Exception)

enum TCloseAction { caNone, caHide, caFree, caMinimize };

using TNotifyEvent = std::function<void(TComponent* Sender)>;
using TCloseEvent = std::function<void(TComponent* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TComponent* Sender, bool& CanClose)>;

class TCustomForm : public TWinControl {
public:
    explicit TCustomForm(TComponent* AOwner);
    ~TCustomForm() override;
    const char* ClassName() const override { return "TCustomForm"; }

    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& Value);
    TWindowState WindowState() const { return FWindowState; }
    void SetWindowState(TWindowState Value);

    // Showing creates the windows of the form and of every child, fires
    // OnShow while the form counts as showing, then shows the window in its
    // window state. Hiding hides the window.
    void SetVisible(bool Value) override;
    void Close();
    virtual bool CloseQuery();

    // While held, a close request is recorded instead of carried out.
    // Releasing gives whether one was recorded and forgets it.
    void HoldCloseRequests() { FCloseHeld = true; }
    bool ReleaseCloseRequests();

    // Reads the form description held as the resource named after the class
    // (upper case, RCDATA), or given as text.
    void LoadFromResource();
    void ReadFormText(const std::string& Text);
    // Fires OnCreate; called once the description has been read.
    void DoCreate();

    TFont Font;
    bool OldCreateOrder = false;
    int PixelsPerInch = 96;
    int TextHeight = 13;

    TNotifyEvent OnCreate, OnShow, OnResize;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;

    bool ReadProperty(const std::string& name, const TPropValue& value) override;

    // For the loader: the classes a description may name, the fields it fills in.
    const TClassRegistry& Classes() const { return FClasses; }
    void BindField(const std::string& ComponentName, TComponent* Component);

protected:
    // Methods the description can bind events to, and fields it fills in, by name.
    void RegisterMethod(const std::string& name, TNotifyEvent method);
    void RegisterMethod(const std::string& name, TCloseEvent method);
    template <typename T> void RegisterField(const std::string& name, T*& field) {
        FFields[name] = [&field](TComponent* c) {
            field = dynamic_cast<T*>(c);
            return field != nullptr;
        };
    }
    TClassRegistry FClasses;

    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    LRESULT WindowProc(UINT Msg, WPARAM WParam, LPARAM LParam) override;
    void Resize() override;
    void DoShow();

    LRESULT OnCloseMessage(WPARAM WParam, LPARAM LParam);
    LRESULT OnSysCommand(WPARAM WParam, LPARAM LParam);
    LRESULT OnSizeMessage(WPARAM WParam, LPARAM LParam);
    LRESULT OnRelease(WPARAM WParam, LPARAM LParam);
    LRESULT OnDpiChanged(WPARAM WParam, LPARAM LParam);

private:
    bool IsMainForm() const;
    bool ReadEventProperty(const std::string& name, const TPropValue& value);

    std::string FCaption;
    TWindowState FWindowState = wsNormal;
    bool FCloseHeld = false;
    bool FCloseRequested = false;
    std::map<std::string, TNotifyEvent> FNotifyMethods;
    std::map<std::string, TCloseEvent> FCloseMethods;
    std::map<std::string, std::function<bool(TComponent*)>> FFields;
};

class TForm : public TCustomForm {
public:
    using TCustomForm::TCustomForm;
    const char* ClassName() const override { return "TForm"; }
};

// Posted to a form whose close action was "free": it is deleted once the
// messages already queued for it have been handled.
constexpr UINT CM_RELEASE = WM_APP + 0x100;
// The DPI of a top-level window changed (per-monitor awareness, Windows 8.1
// and later), and the news for the windows inside it (Windows 10 1703).
constexpr UINT kDpiChanged = 0x02E0;            // WM_DPICHANGED
constexpr UINT kDpiChangedAfterParent = 0x02E3; // WM_DPICHANGED_AFTERPARENT
