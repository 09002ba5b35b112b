#include "launcher/WebNotice.h"

#include <algorithm>
#include <cstring>

const char TWebNotice::kLine[] = "This book is open in your web browser.";
const char TWebNotice::kButton[] = "Open it again";

namespace {

constexpr int kButtonId = 1;
constexpr int kGap = 12;           // between the line and the button
constexpr int kButtonPadding = 24; // around the button's text
constexpr int kMinButtonWidth = 96;
constexpr int kMinButtonHeight = 25;

HFONT DialogFont() {
    return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// The size of one line of text in the dialog font.
SIZE TextSize(HWND wnd, const char* text) {
    SIZE size = {0, 0};
    HDC dc = GetDC(wnd);
    HGDIOBJ old = SelectObject(dc, DialogFont());
    GetTextExtentPoint32A(dc, text, int(strlen(text)), &size);
    SelectObject(dc, old);
    ReleaseDC(wnd, dc);
    return size;
}

} // namespace

TWebNotice::TWebNotice(TComponent* AOwner, std::function<void()> OnOpenAgain)
    : TWinControl(AOwner), FOnOpenAgain(std::move(OnOpenAgain)) {
    Color = clBtnFace; // the colour static text and buttons draw on
    SetAlign(alClient);
}

void TWebNotice::CreateWnd() {
    TWinControl::CreateWnd();
    FLine = MakeChild("STATIC", kLine, SS_CENTER | SS_NOPREFIX, 0);
    FButton = MakeChild("BUTTON", kButton, BS_PUSHBUTTON | WS_TABSTOP, kButtonId);
    // Above the player area it replaces, which stays in the panel below it.
    SetWindowPos(Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    PlaceChildren();
}

HWND TWebNotice::MakeChild(const char* className, const char* text, DWORD style, int id) {
    HWND child = CreateWindowExA(0, className, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0,
                                 Handle(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                 GetModuleHandleA(nullptr), nullptr);
    if (!child)
        throw EOutOfResources(std::string("Error creating window of the web notice's ") +
                              className);
    SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(DialogFont()), FALSE);
    return child;
}

void TWebNotice::SetFocus() {
    if (FButton && IsWindowVisible(FButton))
        ::SetFocus(FButton);
}

LRESULT TWebNotice::WindowProc(UINT Msg, WPARAM WParam, LPARAM LParam) {
    if (Msg == WM_COMMAND && LOWORD(WParam) == kButtonId && HIWORD(WParam) == BN_CLICKED) {
        if (FOnOpenAgain)
            FOnOpenAgain();
        return 0;
    }
    return TWinControl::WindowProc(Msg, WParam, LParam);
}

void TWebNotice::Resize() {
    PlaceChildren();
}

// The line above the button, the pair centred in the client area.
void TWebNotice::PlaceChildren() {
    if (!FLine || !FButton)
        return; // the size is set while the window is made, before its children
    RECT r = ClientRect();
    int width = r.right - r.left, height = r.bottom - r.top;
    SIZE line = TextSize(FLine, kLine);
    SIZE label = TextSize(FButton, kButton);
    int lineWidth = std::min<int>(line.cx + 4, width);
    int buttonWidth = std::max<int>(label.cx + kButtonPadding, kMinButtonWidth);
    int buttonHeight = std::max<int>(label.cy + 10, kMinButtonHeight);
    int top = (height - (line.cy + kGap + buttonHeight)) / 2;
    MoveWindow(FLine, (width - lineWidth) / 2, top, lineWidth, line.cy, TRUE);
    MoveWindow(FButton, (width - buttonWidth) / 2, top + line.cy + kGap, buttonWidth, buttonHeight,
               TRUE);
}
