/*
 * Shows a child window whose colour and text follow the state of its MockWindow object. The
 * object's address is kept in the window's user data, where the static procedure finds it again to
 * paint. ShowPlaying changes the state and repaints; called before Create, it still takes effect
 * once the window exists. Since the window holds a bare pointer, the object must detach itself
 * before it goes, which Destroy does.
 */
#include "mockflash/MockWindow.h"

extern "C" IMAGE_DOS_HEADER __ImageBase; // this DLL's module handle

namespace mockflash {

namespace {

HINSTANCE Module() {
    return reinterpret_cast<HINSTANCE>(&__ImageBase);
}

bool RegisterOnce() {
    WNDCLASSW wc = {};
    // A second window in the same process finds the class registered already; registering it again
    // would fail.
    if (GetClassInfoW(Module(), kWindowClass, &wc))
        return true;
    wc.lpfnWndProc = DefWindowProcW; // replaced per window at WM_NCCREATE
    wc.hInstance = Module();
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kWindowClass;
    return RegisterClassW(&wc) != 0;
}

} // namespace

bool MockWindow::Create(HWND parent, const RECT& r) {
    if (hwnd_)
        return true;
    if (!RegisterOnce())
        return false;
    // The rectangle holds edges while the call wants a size: left 10 and right 110 give a width of
    // 100.
    hwnd_ = CreateWindowExW(0, kWindowClass, L"mock Flash control",
                            WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, r.left, r.top,
                            r.right - r.left, r.bottom - r.top, parent, nullptr, Module(), nullptr);
    if (!hwnd_)
        return false;
    // Messages sent during CreateWindowExW went to DefWindowProcW. The pointer is stored before
    // the procedure is swapped, so Procedure finds its object from its first message on.
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Procedure));
    InvalidateRect(hwnd_, nullptr, TRUE);
    return true;
}

void MockWindow::Move(const RECT& r) {
    if (hwnd_)
        MoveWindow(hwnd_, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

void MockWindow::Destroy() {
    // Windows destroys children along with their parent, so the handle may be dead by now.
    if (hwnd_ && IsWindow(hwnd_)) {
        // DestroyWindow sends further messages; with the pointer cleared they no longer reach this
        // object.
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        DestroyWindow(hwnd_);
    }
    hwnd_ = nullptr;
}

void MockWindow::ShowPlaying(const std::wstring& movie) {
    playing_ = true;
    movie_ = movie;
    if (hwnd_) {
        InvalidateRect(hwnd_, nullptr, TRUE);
        // Sends the pending WM_PAINT at once, without waiting for the host's message loop.
        UpdateWindow(hwnd_);
    }
}

LRESULT CALLBACK MockWindow::Procedure(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* self = reinterpret_cast<MockWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self && msg == WM_PAINT) {
        self->OnPaint();
        return 0;
    }
    if (msg == WM_ERASEBKGND)
        return 1; // WM_PAINT fills everything
    return DefWindowProcW(hwnd, msg, wp, lp);
}

void MockWindow::OnPaint() {
    PAINTSTRUCT ps;
    // BeginPaint also validates the update region; without it WM_PAINT would keep coming.
    HDC dc = BeginPaint(hwnd_, &ps);
    RECT r;
    GetClientRect(hwnd_, &r);
    HBRUSH brush = CreateSolidBrush(playing_ ? kPlayingColour : kIdleColour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    std::wstring text = playing_ ? L"Mock Flash control (test double): playing\n" + movie_
                                 : std::wstring(L"Mock Flash control (test double): no movie yet");
    InflateRect(&r, -24, -24);
    DrawTextW(dc, text.c_str(), int(text.size()), &r, DT_LEFT | DT_TOP | DT_WORDBREAK);
    EndPaint(hwnd_, &ps);
}

} // namespace mockflash
