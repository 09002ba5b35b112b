/*
 * Turns a form description into a live top-level window and carries that window through showing,
 * closing and release. ReadProperty fills in the stored settings and binds events by looking names
 * up in the maps that RegisterMethod fills, so registration has to come before reading. Window
 * messages enter through WindowProc and end in the same Close and Minimize calls that the
 * program's own code uses. FVisible and FWindowState hold what was asked for, even while there is
 * no window, and SetVisible applies them once it has created one.
 */
#include "gui/Forms.h"

#include "base/Strings.h"
#include "gui/Application.h"
#include "gui/FormLoader.h"
#include "gui/PropertyValue.h"

namespace {

int ShowCommandFor(TWindowState state) {
    switch (state) {
    case wsMaximized:
        return SW_SHOWMAXIMIZED;
    case wsMinimized:
        return SW_SHOWMINIMIZED;
    default:
        return SW_SHOWNORMAL;
    }
}

} // namespace

TCustomForm::TCustomForm(TComponent* AOwner) : TWinControl(AOwner) {
    FVisible = false; // a form is created invisible
}

TCustomForm::~TCustomForm() {
    // While the object is still a form, so that its own handlers see the end.
    DestroyHandle();
}

// Without an application object the answer is false, and the form then closes and minimises like
// any secondary one.
bool TCustomForm::IsMainForm() const {
    return Application && Application->MainForm() == this;
}

void TCustomForm::SetCaption(const std::string& Value) {
    FCaption = Value;
    // Handle() would create a missing window, so the check comes first. A window made later takes
    // FCaption through CreateParams.
    if (HandleAllocated())
        SetWindowTextA(Handle(), FCaption.c_str());
}

void TCustomForm::SetWindowState(TWindowState Value) {
    FWindowState = Value;
    // On a hidden form the state is only recorded; SetVisible calls this again with it once the
    // form is to appear.
    if (!FVisible || !HandleAllocated())
        return;
    // The main form stands for the application: minimising it minimises that.
    if (Value == wsMinimized && IsMainForm())
        Application->Minimize();
    else
        ShowWindow(Handle(), ShowCommandFor(Value));
}

void TCustomForm::SetVisible(bool Value) {
    if (Value == FVisible)
        return;
    // Set before OnShow runs: a handler that shows the form again returns at once above, and one
    // that hides it is noticed by the test at the end.
    FVisible = Value;
    if (!Value) {
        if (HandleAllocated())
            ShowWindow(Handle(), SW_HIDE);
        return;
    }
    // The windows exist before OnShow, so its handler can work with their handles. The form's own
    // style lacks WS_VISIBLE, so it does not appear yet.
    CreateHandleTree();
    DoShow();
    // OnShow may have hidden the form again, or already shown it by setting a window state; in
    // both cases there is nothing left to do.
    if (FVisible && !IsWindowVisible(Handle()))
        SetWindowState(FWindowState);
}

void TCustomForm::DoShow() {
    if (!OnShow)
        return;
    try {
        OnShow(this);
    } catch (...) {
        // The showing is completed after the error has been reported.
        HandleGuiException(std::current_exception());
    }
}

bool TCustomForm::CloseQuery() {
    // Closing is allowed unless the handler clears the flag; without a handler the answer is true.
    bool canClose = true;
    if (OnCloseQuery)
        OnCloseQuery(this, canClose);
    return canClose;
}

void TCustomForm::Close() {
    // A held request is recorded before any event fires, and several requests count as one.
    // Nothing replays it: whoever calls ReleaseCloseRequests has to act on the result.
    if (FCloseHeld) {
        FCloseRequested = true;
        return;
    }
    if (!CloseQuery())
        return;
    TCloseAction action = caHide;
    if (OnClose)
        OnClose(this, action);
    // caNone keeps the main form open too. For the main form every other action, even caMinimize,
    // ends the application.
    if (action == caNone)
        return;
    // Freeing goes through a posted message because Close may be running inside this form's own
    // window procedure or event handler, which still needs the object when it returns.
    if (IsMainForm())
        Application->Terminate();
    else if (action == caHide)
        SetVisible(false);
    else if (action == caMinimize)
        SetWindowState(wsMinimized);
    else if (HandleAllocated())
        PostMessageA(Handle(), CM_RELEASE, 0, 0);
}

bool TCustomForm::ReleaseCloseRequests() {
    bool requested = FCloseRequested;
    FCloseHeld = false;
    FCloseRequested = false;
    return requested;
}

void TCustomForm::LoadFromResource() {
    // ClassName is virtual, so a class that returns "TMainForm" reads the resource TMAINFORM.
    // Called from a base class constructor, it would give the base class's name instead.
    std::string name = UpperCase(ClassName());
    HMODULE module = GetModuleHandleA(nullptr);
    HRSRC res = FindResourceA(module, name.c_str(), RT_RCDATA);
    // Each step runs only if the one before it succeeded, so the single test of bytes covers a
    // failure of any of them.
    HGLOBAL data = res ? LoadResource(module, res) : nullptr;
    const void* bytes = data ? LockResource(data) : nullptr;
    if (!bytes)
        throw EResNotFound("Resource " + name + " not found");
    // Resource data need not end in a zero byte, so the length comes from SizeofResource.
    ReadFormText(std::string(static_cast<const char*>(bytes), SizeofResource(module, res)));
}

void TCustomForm::ReadFormText(const std::string& Text) {
    // The whole text is parsed before LoadForm touches the form, so a syntax error leaves the form
    // as it was.
    LoadForm(*this, ParseFormText(Text));
}

void TCustomForm::DoCreate() {
    if (OnCreate)
        OnCreate(this);
}

// The key is upper-cased here and again on lookup, so a description may write the name in any
// case. Registering a name twice keeps the later method.
void TCustomForm::RegisterMethod(const std::string& name, TNotifyEvent method) {
    FNotifyMethods[UpperCase(name)] = std::move(method);
}

// Close handlers have a map of their own because their signature differs; a notify method named
// for OnClose is reported as not found.
void TCustomForm::RegisterMethod(const std::string& name, TCloseEvent method) {
    FCloseMethods[UpperCase(name)] = std::move(method);
}

void TCustomForm::BindField(const std::string& ComponentName, TComponent* Component) {
    // A component without a registered field is accepted silently. Unlike method names, field
    // names must match in case. The stored function gives false when the component is not of the
    // field's type.
    auto it = FFields.find(ComponentName);
    if (it != FFields.end() && !it->second(Component))
        throw EReadError("Invalid type of component " + ComponentName);
}

bool TCustomForm::ReadEventProperty(const std::string& name, const TPropValue& value) {
    // Stays null for OnClose alone, which takes the other signature. Any other name returns false
    // before the value is looked at.
    TNotifyEvent* notify = nullptr;
    if (CompareText(name, "OnCreate") == 0)
        notify = &OnCreate;
    else if (CompareText(name, "OnShow") == 0)
        notify = &OnShow;
    else if (CompareText(name, "OnResize") == 0)
        notify = &OnResize;
    else if (CompareText(name, "OnClose") != 0)
        return false;
    std::string method = UpperCase(AsIdent(value));
    if (notify) {
        auto it = FNotifyMethods.find(method);
        if (it == FNotifyMethods.end())
            throw EReadError("Method " + value.text + " not found");
        *notify = it->second;
    } else {
        auto it = FCloseMethods.find(method);
        if (it == FCloseMethods.end())
            throw EReadError("Method " + value.text + " not found");
        // The function is copied, so registering the name again later does not change an event
        // that is already bound.
        OnClose = it->second;
    }
    return true;
}

bool TCustomForm::ReadProperty(const std::string& name, const TPropValue& value) {
    // "Font.Height" is passed on as "Height", and an unknown font property gives false without
    // being offered to the base class. Other names are tried as events, then by the base class.
    if (CompareText(name, "Caption") == 0)
        SetCaption(AsString(value));
    else if (name.size() > 5 && CompareText(name.substr(0, 5), "Font.") == 0)
        return ReadFontProperty(Font, name.substr(5), value);
    else if (CompareText(name, "OldCreateOrder") == 0)
        OldCreateOrder = AsBoolean(value);
    else if (CompareText(name, "PixelsPerInch") == 0)
        PixelsPerInch = AsInteger(value);
    else if (CompareText(name, "TextHeight") == 0)
        TextHeight = AsInteger(value);
    else if (!ReadEventProperty(name, value))
        return TWinControl::ReadProperty(name, value);
    return true;
}

// --- the window --------------------------------------------------------------------

void TCustomForm::CreateParams(TCreateParams& Params) {
    // The base class fills in class name and bounds. The style is then replaced, not extended:
    // that drops WS_CHILD, so CreateWnd does not insist on a parent.
    TWinControl::CreateParams(Params);
    Params.Caption = FCaption;
    Params.Style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN; // created hidden
    // Owned by the application's window, which carries the taskbar button.
    Params.WndParent = Application ? Application->Handle() : nullptr;
}

void TCustomForm::CreateWnd() {
    TWinControl::CreateWnd();
    // The form has no icon of its own and shows the application's.
    if (HICON icon = Application ? Application->Icon() : nullptr) {
        SendMessageA(Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
        SendMessageA(Handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    }
}

LRESULT TCustomForm::WindowProc(UINT Msg, WPARAM WParam, LPARAM LParam) {
    switch (Msg) {
    case WM_CLOSE:
        return OnCloseMessage(WParam, LParam);
    case WM_SYSCOMMAND:
        return OnSysCommand(WParam, LParam);
    case WM_SIZE:
        return OnSizeMessage(WParam, LParam);
    case CM_RELEASE:
        return OnRelease(WParam, LParam);
    case kDpiChanged:
        return OnDpiChanged(WParam, LParam);
    default:
        return TWinControl::WindowProc(Msg, WParam, LParam);
    }
}

void TCustomForm::Resize() {
    if (OnResize)
        OnResize(this);
}

LRESULT TCustomForm::OnCloseMessage(WPARAM, LPARAM) {
    // Not passed to the default handler, which would destroy the window whatever Close decided.
    Close();
    return 0;
}

LRESULT TCustomForm::OnSysCommand(WPARAM WParam, LPARAM LParam) {
    // The system uses the low four bits of the command itself, so they are masked off: 0xF022 &
    // 0xFFF0 gives 0xF020, SC_MINIMIZE.
    if ((WParam & 0xFFF0) == SC_MINIMIZE && IsMainForm()) {
        Application->Minimize();
        return 0;
    }
    return DefaultHandler(WM_SYSCOMMAND, WParam, LParam);
}

// The state follows what the system or the user did to the window.
LRESULT TCustomForm::OnSizeMessage(WPARAM WParam, LPARAM LParam) {
    // Recorded before OnSize, so that an OnResize handler already reads the new state. Other size
    // codes leave it alone.
    if (WParam == SIZE_MAXIMIZED)
        FWindowState = wsMaximized;
    else if (WParam == SIZE_MINIMIZED)
        FWindowState = wsMinimized;
    else if (WParam == SIZE_RESTORED)
        FWindowState = wsNormal;
    return OnSize(WParam, LParam);
}

namespace {

BOOL CALLBACK TellDpiChanged(HWND Wnd, LPARAM) {
    SendMessageA(Wnd, kDpiChangedAfterParent, 0, 0);
    // TRUE keeps the enumeration going.
    return TRUE;
}

} // namespace

// The form keeps the size it has (its sizes are those of its description);
// the windows inside it lay themselves out anew. Windows 10 tells them
// itself, Windows 8.1 tells only the form.
LRESULT TCustomForm::OnDpiChanged(WPARAM, LPARAM) {
    // EnumChildWindows also visits children of children, so controls nested in panels are told as
    // well.
    EnumChildWindows(Handle(), TellDpiChanged, 0);
    return 0;
}

LRESULT TCustomForm::OnRelease(WPARAM, LPARAM) {
    // The form must have been made with new. After this neither WindowProc nor StdWndProc touches
    // the object on the way out, and code added there must keep to that.
    delete this;
    return 0;
}
