// The application's own window: zero-sized but visible, it carries the
// taskbar button (with the title and the icon) and owns the forms. Restoring
// it from the taskbar shows the main form; closing it closes the main form.
#include "gui/Application.h"

namespace {
const char kAppWindowClass[] = "TApplication";
}

class TApplicationWindow {
public:
    static LRESULT CALLBACK WndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);

private:
    static LRESULT OnSysCommand(TApplication& App, WPARAM WParam, LPARAM LParam);
    static LRESULT OnClose(TApplication& App);
};

// The object pointer reaches this procedure through the window's user data. WM_NCCREATE stores it,
// taken from the last argument of CreateWindowExA; a message that arrives before that finds null
// and gets the default handling.
LRESULT CALLBACK TApplicationWindow::WndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    if (Msg == WM_NCCREATE)
        SetWindowLongPtrA(
            Wnd, GWLP_USERDATA,
            reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(LParam)->lpCreateParams));
    auto app = reinterpret_cast<TApplication*>(GetWindowLongPtrA(Wnd, GWLP_USERDATA));
    if (!app)
        return DefWindowProcA(Wnd, Msg, WParam, LParam);
    try {
        switch (Msg) {
        case WM_SYSCOMMAND:
            return OnSysCommand(*app, WParam, LParam);
        case WM_CLOSE:
            return OnClose(*app);
        default:
            return DefWindowProcA(Wnd, Msg, WParam, LParam);
        }
    } catch (...) {
        // An exception must not unwind through the system's frames that called this procedure, so
        // it ends here in the default error handler and the message counts as handled.
        HandleGuiException(std::current_exception());
        return 0;
    }
}

LRESULT TApplicationWindow::OnSysCommand(TApplication& App, WPARAM WParam, LPARAM LParam) {
    // The system uses the low four bits of the command for itself, so they are masked off before
    // the comparison: 0xF122 becomes 0xF120, which is SC_RESTORE.
    switch (WParam & 0xFFF0) {
    case SC_MINIMIZE:
        App.Minimize();
        return 0;
    case SC_RESTORE:
        App.Restore();
        return 0;
    default:
        return DefWindowProcA(App.Handle(), WM_SYSCOMMAND, WParam, LParam);
    }
}

// Passes the request on to the main form. WM_CLOSE never reaches DefWindowProcA, which would
// destroy this window and the forms it owns; TApplication's destructor destroys it instead.
LRESULT TApplicationWindow::OnClose(TApplication& App) {
    if (App.MainForm())
        App.MainForm()->Close();
    return 0;
}

// FIcon must be loaded before this call, since the window class takes it here.
void TApplication::CreateAppWindow() {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &TApplicationWindow::WndProc;
    wc.hInstance = instance;
    wc.hIcon = FIcon;
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.lpszClassName = kAppWindowClass;
    // A class left registered by an earlier TApplication in the same process is reused rather than
    // treated as an error.
    if (!RegisterClassExA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        throw EOutOfResources("Error creating window class TApplication");
    int x = GetSystemMetrics(SM_CXSCREEN) / 2, y = GetSystemMetrics(SM_CYSCREEN) / 2;
    FHandle = CreateWindowExA(0, kAppWindowClass, FTitle.c_str(),
                              WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                              x, y, 0, 0, nullptr, nullptr, instance, this);
    if (!FHandle)
        throw EOutOfResources("Error creating the application window");
}
