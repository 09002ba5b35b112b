#include "launcher/Notice.h"

#include <algorithm>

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
SIZE TextSize(HWND wnd, const std::string& text) {
    SIZE size = {0, 0};
    HDC dc = GetDC(wnd);
    HGDIOBJ old = SelectObject(dc, DialogFont());
    GetTextExtentPoint32A(dc, text.c_str(), int(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(wnd, dc);
    return size;
}

} // namespace

TNotice::TNotice(TComponent* AOwner, std::string Line, std::string Button,
                 std::function<void()> Action)
    : TWinControl(AOwner), FLine(std::move(Line)), FButtonText(std::move(Button)),
      FAction(std::move(Action)) {
    Color = clBtnFace; // the colour static text and buttons draw on
    SetAlign(alClient);
}

void TNotice::CreateWnd() {
    TWinControl::CreateWnd();
    FLineWnd = MakeChild("STATIC", FLine, SS_CENTER | SS_NOPREFIX, 0);
    if (FAction)
        FButton = MakeChild("BUTTON", FButtonText, BS_PUSHBUTTON | WS_TABSTOP, kButtonId);
    // Above the player area it replaces, which stays in the panel below it.
    SetWindowPos(Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    PlaceChildren();
}

HWND TNotice::MakeChild(const char* className, const std::string& text, DWORD style, int id) {
    HWND child = CreateWindowExA(0, className, text.c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 0,
                                 0, Handle(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                 GetModuleHandleA(nullptr), nullptr);
    if (!child)
        throw EOutOfResources(std::string("Error creating window of the notice's ") + className);
    SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(DialogFont()), FALSE);
    return child;
}

bool TNotice::FocusButton() {
    if (!FButton || !IsWindowVisible(FButton))
        return false;
    ::SetFocus(FButton);
    return true;
}

LRESULT TNotice::WindowProc(UINT Msg, WPARAM WParam, LPARAM LParam) {
    if (Msg == WM_COMMAND && LOWORD(WParam) == kButtonId && HIWORD(WParam) == BN_CLICKED) {
        if (FAction)
            FAction();
        return 0;
    }
    return TWinControl::WindowProc(Msg, WParam, LParam);
}

void TNotice::Resize() {
    PlaceChildren();
}

// The line above the button, the pair (or the line alone) centred in the
// client area.
void TNotice::PlaceChildren() {
    if (!FLineWnd)
        return; // the size is set while the window is made, before its children
    RECT r = ClientRect();
    int width = r.right - r.left, height = r.bottom - r.top;
    SIZE line = TextSize(FLineWnd, FLine);
    int lineWidth = std::min<int>(line.cx + 4, width);
    int buttonWidth = 0, buttonHeight = 0;
    if (FButton) {
        SIZE label = TextSize(FButton, FButtonText);
        buttonWidth = std::max<int>(label.cx + kButtonPadding, kMinButtonWidth);
        buttonHeight = std::max<int>(label.cy + 10, kMinButtonHeight);
    }
    int total = line.cy + (FButton ? kGap + buttonHeight : 0);
    int top = (height - total) / 2;
    MoveWindow(FLineWnd, (width - lineWidth) / 2, top, lineWidth, line.cy, TRUE);
    if (FButton)
        MoveWindow(FButton, (width - buttonWidth) / 2, top + line.cy + kGap, buttonWidth,
                   buttonHeight, TRUE);
}
