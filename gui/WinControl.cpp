/*
 * Gives each control a system window, made on first demand, and routes its messages to the
 * object's virtual methods. Handle calls CreateWnd, which collects the settings from CreateParams
 * and passes the object to CreateWindowExA; StdWndProc then links window and object until
 * WM_NCDESTROY parts them. Bounds travel both ways: SetBounds moves the window, and
 * OnWindowPosChanged brings back what the system or the user did.
 */
#include "gui/Controls.h"

#include "base/Strings.h"
#include "gui/Application.h"
#include "gui/PropertyValue.h"

#include <algorithm>

namespace {

// Window classes are registered once per name, all with the one dispatcher.
void RegisterWindowClass(const std::string& name, WNDPROC proc) {
    WNDCLASSEXA existing = {};
    existing.cbSize = sizeof existing;
    HINSTANCE instance = GetModuleHandleA(nullptr);
    // A class stays registered after its windows are gone, so every later control of the same
    // class name stops here.
    if (GetClassInfoExA(instance, name.c_str(), &existing))
        return;
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    // Without CS_DBLCLKS the windows would get no double-click messages. No background brush is
    // set because OnEraseBkgnd does the filling.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.lpszClassName = name.c_str();
    if (!RegisterClassExA(&wc))
        throw EOutOfResources("Error creating window class " + name);
}

} // namespace

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl() {
    // This also destroys the child windows, whose objects clear their own FHandle on WM_NCDESTROY,
    // so it comes before the links are cut. Overrides in derived classes are no longer reached
    // here.
    DestroyHandle();
    // The children outlive this part of the object: they must not reach back.
    for (TControl* c : FControls)
        c->FParent = nullptr;
    FControls.clear();
}

void TWinControl::RemoveControl(TControl* c) {
    FControls.erase(std::remove(FControls.begin(), FControls.end(), c), FControls.end());
}

HWND TWinControl::Handle() {
    // FHandle is set by StdWndProc during creation, so a call to Handle() from a message handler
    // at that time does not start a second window.
    if (!FHandle)
        CreateWnd();
    return FHandle;
}

void TWinControl::CreateHandleTree() {
    // The parent's window comes first, then the children's. Controls that are not TWinControl have
    // no window and are skipped.
    HandleNeeded();
    for (TControl* c : FControls)
        if (auto w = dynamic_cast<TWinControl*>(c))
            w->CreateHandleTree();
}

void TWinControl::CreateParams(TCreateParams& Params) {
    Params.WinClassName = ClassName();
    Params.Style = WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | (FVisible ? WS_VISIBLE : 0);
    Params.X = FLeft;
    Params.Y = FTop;
    Params.Width = FWidth;
    Params.Height = FHeight;
    // Asking for the parent's handle creates the parent's window if needed, and so on up the
    // chain.
    if (Parent())
        Params.WndParent = Parent()->Handle();
}

void TWinControl::CreateWnd() {
    TCreateParams p;
    CreateParams(p);
    // Only child windows need a parent; a form has replaced the style and passes.
    if ((p.Style & WS_CHILD) && !p.WndParent)
        throw EOutOfResources(std::string("Control '") + Name + "' has no parent window");
    RegisterWindowClass(p.WinClassName, &TWinControl::StdWndProc);
    // WM_NCCREATE attaches the window to this object (see StdWndProc).
    HWND wnd =
        CreateWindowExA(p.ExStyle, p.WinClassName.c_str(), p.Caption.c_str(), p.Style, p.X, p.Y,
                        p.Width, p.Height, p.WndParent, nullptr, GetModuleHandleA(nullptr), this);
    if (!wnd)
        throw EOutOfResources("Error creating window of " + Name);
    // The new window may belong to an alClient control, which has to be fitted to the parent's
    // client area.
    if (Parent())
        Parent()->AlignControls();
}

void TWinControl::DestroyHandle() {
    if (FHandle)
        DestroyWindow(FHandle); // WM_NCDESTROY clears FHandle
    FHandle = nullptr;
}

RECT TWinControl::ClientRect() {
    RECT r = {0, 0, FWidth, FHeight};
    // Until there is a window, the stored size stands in for the client area, so alignment can
    // already run.
    if (FHandle)
        GetClientRect(FHandle, &r);
    return r;
}

void TWinControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    // The wish is stored first. SetWindowPos then leads to WM_WINDOWPOSCHANGED, which records the
    // bounds the window really got.
    TControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    if (FHandle)
        SetWindowPos(FHandle, nullptr, ALeft, ATop, AWidth, AHeight, SWP_NOZORDER | SWP_NOACTIVATE);
}

void TWinControl::SetVisible(bool Value) {
    TControl::SetVisible(Value);
    if (FHandle)
        ShowWindow(FHandle, Value ? SW_SHOW : SW_HIDE);
}

void TWinControl::SetFocus() {
    // A window that is missing, hidden or disabled is passed over silently. The leading :: selects
    // the system function; without it the method would call itself.
    if (FHandle && IsWindowVisible(FHandle) && IsWindowEnabled(FHandle))
        ::SetFocus(FHandle);
}

void TWinControl::AlignControls() {
    RECT r = ClientRect();
    // Each alClient child gets the whole area, so two of them would cover each other. In a client
    // area of 640 by 480 the call is SetBounds(0, 0, 640, 480).
    for (TControl* c : FControls)
        if (c->Align() == alClient)
            c->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

bool TWinControl::ReadProperty(const std::string& name, const TPropValue& value) {
    if (CompareText(name, "TabOrder") == 0)
        TabOrder = AsInteger(value);
    else if (CompareText(name, "Color") == 0)
        Color = AsColor(value);
    else
        return TControl::ReadProperty(name, value);
    return true;
}

// --- the window procedure --------------------------------------------------------

LRESULT CALLBACK TWinControl::StdWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    if (Msg == WM_NCCREATE) {
        // lpCreateParams is the pointer CreateWnd passed as the last argument. It was a
        // TWinControl pointer there and must be cast back to exactly that type.
        auto self =
            static_cast<TWinControl*>(reinterpret_cast<CREATESTRUCTA*>(LParam)->lpCreateParams);
        self->FHandle = Wnd;
        SetWindowLongPtrA(Wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto self = reinterpret_cast<TWinControl*>(GetWindowLongPtrA(Wnd, GWLP_USERDATA));
    // Some messages arrive before WM_NCCREATE, and others could after WM_NCDESTROY; with no object
    // attached they get the default treatment.
    if (!self)
        return DefWindowProcA(Wnd, Msg, WParam, LParam);
    try {
        return self->WindowProc(Msg, WParam, LParam);
    } catch (...) {
        // An exception must not unwind through the system's frames.
        HandleGuiException(std::current_exception());
        return 0;
    }
}

LRESULT TWinControl::WindowProc(UINT Msg, WPARAM WParam, LPARAM LParam) {
    switch (Msg) {
    case WM_SIZE:
        return OnSize(WParam, LParam);
    case WM_WINDOWPOSCHANGED:
        return OnWindowPosChanged(WParam, LParam);
    case WM_ERASEBKGND:
        return OnEraseBkgnd(WParam, LParam);
    case WM_DESTROY:
        return OnDestroy(WParam, LParam);
    case WM_NCDESTROY:
        return OnNcDestroy(WParam, LParam);
    default:
        return DefaultHandler(Msg, WParam, LParam);
    }
}

LRESULT TWinControl::DefaultHandler(UINT Msg, WPARAM WParam, LPARAM LParam) {
    return DefWindowProcA(FHandle, Msg, WParam, LParam);
}

LRESULT TWinControl::OnSize(WPARAM, LPARAM) {
    // Children are placed first, so a Resize override sees their new bounds.
    AlignControls();
    Resize();
    return 0;
}

// Keeps the stored bounds in step with moves and size changes made by the
// system or the user; a maximised or minimised window keeps its normal bounds.
LRESULT TWinControl::OnWindowPosChanged(WPARAM WParam, LPARAM LParam) {
    if (!IsIconic(FHandle) && !IsZoomed(FHandle)) {
        const WINDOWPOS* pos = reinterpret_cast<const WINDOWPOS*>(LParam);
        // With both flags set the window neither moved nor changed size, for example when only its
        // stacking order changed.
        if (!(pos->flags & SWP_NOMOVE) || !(pos->flags & SWP_NOSIZE)) {
            RECT r;
            GetWindowRect(FHandle, &r);
            // GetWindowRect gives screen coordinates, but a child's bounds count from its parent's
            // client area: with that area at (100, 50), a child at (110, 70) is stored as (10,
            // 20). GetParent also returns the owner of a top-level window, hence the WS_CHILD
            // test, which leaves forms in screen coordinates.
            if (HWND parent = GetParent(FHandle);
                parent && (GetWindowLongA(FHandle, GWL_STYLE) & WS_CHILD))
                MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
            UpdateBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
        }
    }
    return DefaultHandler(WM_WINDOWPOSCHANGED, WParam, LParam); // sends WM_SIZE and WM_MOVE
}

LRESULT TWinControl::OnEraseBkgnd(WPARAM WParam, LPARAM) {
    // System colour brushes belong to the system; an RGB one lives for this paint only.
    bool system = IsSystemColor(Color);
    HBRUSH brush =
        system ? GetSysColorBrush(SystemColorIndex(Color)) : CreateSolidBrush(COLORREF(Color));
    RECT r;
    GetClientRect(FHandle, &r);
    FillRect(reinterpret_cast<HDC>(WParam), &r, brush);
    if (!system)
        DeleteObject(brush);
    // Nonzero tells the system that the background has been erased.
    return 1;
}

LRESULT TWinControl::OnDestroy(WPARAM WParam, LPARAM LParam) {
    return DefaultHandler(WM_DESTROY, WParam, LParam);
}

LRESULT TWinControl::OnNcDestroy(WPARAM WParam, LPARAM LParam) {
    // The default handler still needs FHandle, so it runs before the link is cut. Clearing the
    // user data keeps late messages away from the object, and a null FHandle lets Handle() create
    // a new window later.
    LRESULT r = DefaultHandler(WM_NCDESTROY, WParam, LParam);
    SetWindowLongPtrA(FHandle, GWLP_USERDATA, 0);
    FHandle = nullptr;
    return r;
}
