/*
 * Builds a panel of text lines, an optional read-only address box and push buttons out of native
 * child windows, and keeps it fitted to its area and DPI. Creating the window makes the font
 * first, then the children, then places them. A size change, a DPI message or new lines lead back
 * to PlaceChildren, which refreshes the font and has PlaceNotice compute the rectangles, with
 * MeasureText as its ruler. The children use the shared font without owning it, so a new one
 * reaches them before the old is deleted. Clicks return as WM_COMMAND, whose control id gives the
 * index of the action to run.
 */
#include "launcher/Notice.h"

#include "gui/Forms.h"

#include <algorithm>

namespace {

// Messages and values of later systems, sent or used only where they exist.
constexpr int kMdtEffectiveDpi = 0; // MDT_EFFECTIVE_DPI

// Button i gets the id 100 + i, so the address box at 99 and the lines at 0 stay below the range
// that WindowProc takes for buttons.
constexpr int kFirstButtonId = 100;
constexpr int kAddressId = 99;
constexpr int kEditMargin = 3; // inside the address box, at 96 DPI

std::wstring Wide(const std::string& utf8) {
    // The conversion call treats a length of zero as an error, so empty text is answered here.
    if (utf8.empty())
        return std::wstring();
    // The first call only counts. As the length is passed, no terminator is included: the two
    // bytes of an accented letter give n = 1.
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring out(size_t(std::max(n, 0)), L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), &out[0], n);
    return out;
}

int SystemDpi() {
    HDC dc = GetDC(nullptr);
    int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 0;
    if (dc)
        ReleaseDC(nullptr, dc);
    // Never zero, because MakeMessageFont divides by it.
    return dpi > 0 ? dpi : 96;
}

// Windows 10 1607 and later.
int DpiOfWindow(HWND wnd) {
    using Fn = UINT(WINAPI*)(HWND);
    // Looked up once at run time: a direct import would keep the program from starting on systems
    // without the function.
    static Fn fn = reinterpret_cast<Fn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "GetDpiForWindow")));
    return fn && wnd ? int(fn(wnd)) : 0;
}

// Windows 8.1 and later; shcore.dll from the system folder only, never from
// the book's own folder.
int DpiOfMonitor(HWND wnd) {
    using Fn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
    static Fn fn = [] {
        char folder[MAX_PATH];
        UINT n = GetSystemDirectoryA(folder, MAX_PATH);
        // A result beyond the buffer size is the length needed, with no path written. The 16
        // leaves room for the 11 characters added below: at most 243 + 11 = 254, under MAX_PATH.
        if (n == 0 || n >= MAX_PATH - 16)
            return Fn(nullptr);
        // Stays loaded, since the static pointer into it serves every later call.
        HMODULE shcore = LoadLibraryA((std::string(folder, n) + "\\shcore.dll").c_str());
        return shcore ? reinterpret_cast<Fn>(
                            reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")))
                      : Fn(nullptr);
    }();
    UINT x = 0, y = 0;
    if (!fn || !wnd ||
        FAILED(fn(MonitorFromWindow(wnd, MONITOR_DEFAULTTONEAREST), kMdtEffectiveDpi, &x, &y)))
        return 0;
    return int(y);
}

// The message font of the system (the one message boxes use), at dpi.
HFONT MakeMessageFont(int dpi) {
    // The height is scaled from the system's DPI to the one asked for: -12 at 96 becomes -18 at
    // 144. The minus sign, which means character height rather than cell height, survives.
    NONCLIENTMETRICSA metrics = {};
    metrics.cbSize = sizeof metrics;
    LOGFONTA font = {};
    if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        font = metrics.lfMessageFont;
    } else {
        GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
    }
    // The system gives it at the system's DPI.
    font.lfHeight = MulDiv(font.lfHeight, dpi, SystemDpi());
    return CreateFontIndirectA(&font);
}

TTextSize MeasureText(HWND wnd, HFONT font, const std::string& text, int wrapWidth) {
    std::wstring wide = Wide(text);
    // A fresh device context holds the system's default font, so the notice's own must be selected
    // for the size to be right, and the old one put back before release. A wrapWidth of zero or
    // less measures a single line.
    HDC dc = GetDC(wnd);
    HGDIOBJ old = SelectObject(dc, font);
    RECT r = {0, 0, wrapWidth > 0 ? wrapWidth : 0, 0};
    UINT format =
        DT_CALCRECT | DT_NOPREFIX | (wrapWidth > 0 ? DT_WORDBREAK | DT_CENTER : DT_SINGLELINE);
    DrawTextW(dc, wide.c_str(), int(wide.size()), &r, format);
    SelectObject(dc, old);
    ReleaseDC(wnd, dc);
    // A pixel to spare on each side, so that rounding in the control never
    // clips, and below the descenders, which reach the cell's last row.
    return TTextSize{r.right - r.left + 2, r.bottom - r.top + 2};
}

void Place(HWND wnd, const TNoticeRect& r) {
    MoveWindow(wnd, r.Left, r.Top, r.Width, r.Height, TRUE);
}

} // namespace

// Zero from a helper means the system could not tell, and the next, coarser source is tried.
int WindowDpi(HWND Wnd) {
    if (int dpi = DpiOfWindow(Wnd))
        return dpi;
    if (int dpi = DpiOfMonitor(Wnd))
        return dpi;
    return SystemDpi();
}

TNotice::TNotice(TComponent* AOwner, std::vector<std::string> Lines, std::string Address,
                 std::vector<TButton> Buttons)
    : TWinControl(AOwner) {
    FContent.Lines = std::move(Lines);
    FContent.Address = std::move(Address);
    // Texts and actions go to two lists in the same order; the shared index is what ties a click
    // to its action.
    for (TButton& b : Buttons) {
        FContent.Buttons.push_back(b.Text);
        FActions.push_back(std::move(b.Action));
    }
    Color = clBtnFace; // the colour static text and buttons draw on
    SetAlign(alClient);
}

TNotice::~TNotice() {
    DestroyHandle(); // the children first, while the font they use still exists
    if (FFont)
        DeleteObject(FFont);
}

void TNotice::CreateWnd() {
    TWinControl::CreateWnd();
    // Must come before any child is made, as MakeChild hands each one the current font.
    UpdateFont();
    MakeLineWindows();
    if (!FContent.Address.empty()) {
        FAddressWnd =
            MakeChild(L"EDIT", FContent.Address, ES_READONLY | ES_AUTOHSCROLL | WS_TABSTOP,
                      WS_EX_CLIENTEDGE, kAddressId);
    }
    for (size_t i = 0; i < FContent.Buttons.size(); ++i)
        FButtonWnds.push_back(MakeChild(L"BUTTON", FContent.Buttons[i], BS_PUSHBUTTON | WS_TABSTOP,
                                        0, kFirstButtonId + int(i)));
    // Above the player area it replaces, which stays in the panel below it.
    SetWindowPos(Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // The children are created with no size, so nothing of them shows until this call.
    PlaceChildren();
}

HWND TNotice::MakeChild(const wchar_t* className, const std::string& text, DWORD style,
                        DWORD exStyle, int id) {
    // For a child window the menu argument carries the control id.
    HWND child = CreateWindowExW(
        exStyle, className, Wide(text).c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, Handle(),
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr), nullptr);
    if (!child)
        throw EOutOfResources(std::string("Error creating a window of the notice (") +
                              (className[0] == L'E'   ? "EDIT"
                               : className[0] == L'B' ? "BUTTON"
                                                      : "STATIC") +
                              ")");
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(FFont), FALSE);
    return child;
}

void TNotice::MakeLineWindows() {
    // All lines are made anew because their number may change; the caller must place them
    // afterwards.
    for (HWND wnd : FLineWnds)
        DestroyWindow(wnd);
    FLineWnds.clear();
    for (const std::string& line : FContent.Lines)
        FLineWnds.push_back(MakeChild(L"STATIC", line, SS_CENTER | SS_NOPREFIX, 0, 0));
}

void TNotice::SetLines(std::vector<std::string> Lines) {
    FContent.Lines = std::move(Lines);
    // Before the window exists only the text is kept, and CreateWnd makes the line windows from
    // it.
    if (!HandleAllocated())
        return;
    MakeLineWindows();
    PlaceChildren();
}

// A font for the window's DPI, given to every child when it changed.
void TNotice::UpdateFont() {
    int dpi = WindowDpi(Handle());
    if (FFont && dpi == FDpi)
        return;
    HFONT font = MakeMessageFont(dpi);
    // Thrown before any member changes, so the old font and DPI stay in use.
    if (!font)
        throw EOutOfResources("Error creating the notice's font");
    FDpi = dpi;
    for (HWND wnd = GetWindow(Handle(), GW_CHILD); wnd; wnd = GetWindow(wnd, GW_HWNDNEXT))
        SendMessageW(wnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (FFont)
        DeleteObject(FFont);
    FFont = font;
    if (FAddressWnd) {
        int margin = ScaleToDpi(kEditMargin, FDpi);
        SendMessageW(FAddressWnd, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN,
                     MAKELPARAM(margin, margin));
    }
}

void TNotice::CopyAddress() {
    std::wstring text = Wide(FContent.Address);
    if (!OpenClipboard(Handle()))
        throw EClipboardError("The clipboard is in use by another program");
    EmptyClipboard();
    // The clipboard format needs the closing zero: 22 characters take 23 * 2 = 46 bytes.
    size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    bool done = false;
    if (void* p = memory ? GlobalLock(memory) : nullptr) {
        std::copy(text.c_str(), text.c_str() + text.size() + 1, static_cast<wchar_t*>(p));
        GlobalUnlock(memory);
        done = SetClipboardData(CF_UNICODETEXT, memory) != nullptr; // the clipboard owns it now
    }
    // Freed only when the clipboard did not take it; after a success the memory belongs to the
    // system.
    if (!done && memory)
        GlobalFree(memory);
    // Closed before the error is raised, or other programs would stay locked out.
    CloseClipboard();
    if (!done)
        throw EClipboardError("The address could not be put on the clipboard");
    if (FAddressWnd)
        SendMessageW(FAddressWnd, EM_SETSEL, 0, -1);
}

bool TNotice::FocusButton() {
    // Visibility counts the parents too, so a button inside a hidden panel gives False.
    if (FButtonWnds.empty() || !IsWindowVisible(FButtonWnds.back()))
        return false;
    ::SetFocus(FButtonWnds.back());
    return true;
}

LRESULT TNotice::WindowProc(UINT Msg, WPARAM WParam, LPARAM LParam) {
    if (Msg == WM_COMMAND && HIWORD(WParam) == BN_CLICKED) {
        // Id 101 gives index 1. An id below 100 wraps to a huge index, which the lower bound in
        // the next test also rejects.
        size_t i = size_t(LOWORD(WParam) - kFirstButtonId);
        if (LOWORD(WParam) >= kFirstButtonId && i < FActions.size()) {
            if (FActions[i])
                FActions[i]();
            return 0;
        }
    }
    // The address box draws as text to select, on the window colour.
    if (Msg == WM_CTLCOLORSTATIC && FAddressWnd && reinterpret_cast<HWND>(LParam) == FAddressWnd) {
        // A read-only edit box asks for its colours with the message for static text. The brush
        // returned is the system's and must not be deleted.
        HDC dc = reinterpret_cast<HDC>(WParam);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    }
    if (Msg == kDpiChangedAfterParent) {
        // The DPI can change while the size stays the same, so no resize can be relied on to renew
        // the font and layout.
        PlaceChildren();
        return 0;
    }
    return TWinControl::WindowProc(Msg, WParam, LParam);
}

void TNotice::Resize() {
    PlaceChildren();
}

void TNotice::PlaceChildren() {
    if (!FFont)
        return; // the size is set while the window is made, before its children
    UpdateFont();
    RECT r = ClientRect();
    HWND wnd = Handle();
    // Read after UpdateFont, which may have deleted the previous font.
    HFONT font = FFont;
    TNoticePlaces places = PlaceNotice(FContent, r.right - r.left, r.bottom - r.top, FDpi,
                                       [wnd, font](const std::string& text, int wrap) {
                                           return MeasureText(wnd, font, text, wrap);
                                       });
    for (size_t i = 0; i < FLineWnds.size() && i < places.Lines.size(); ++i)
        Place(FLineWnds[i], places.Lines[i]);
    if (FAddressWnd)
        Place(FAddressWnd, places.Address);
    for (size_t i = 0; i < FButtonWnds.size() && i < places.Buttons.size(); ++i)
        Place(FButtonWnds[i], places.Buttons[i]);
}
