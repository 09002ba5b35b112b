// TNotice: what the main window shows instead of the empty player area:
// lines of text and, below them, an address box (read-only, its text
// selectable) and buttons, all centred in the area. Aligned to its parent's
// client area, so it follows every size change of the panel it sits in.
// The layout (NoticeLayout) is scaled to the window's DPI and done again
// when that changes (another monitor, another setting). Texts are UTF-8.
// The player shows one when the book plays in the web browser (which book,
// that closing the window closes it, its address, buttons "Copy address"
// and "Open it again") and one when nothing on this computer can play it.
#pragma once

#include "gui/Controls.h"
#include "launcher/NoticeLayout.h"

#include <functional>
#include <string>
#include <vector>

QB_DECLARE_EXCEPTION(EClipboardError, Exception)

class TNotice : public TWinControl {
public:
    struct TButton {
        std::string Text;
        std::function<void()> Action; // what it raises goes to the default error handler
    };

    TNotice(TComponent* AOwner, std::vector<std::string> Lines, std::string Address = "",
            std::vector<TButton> Buttons = {});
    ~TNotice() override;
    const char* ClassName() const override { return "TNotice"; }

    // New lines of text, laid out at once.
    void SetLines(std::vector<std::string> Lines);
    const std::vector<std::string>& Lines() const { return FContent.Lines; }
    // Puts the address on the clipboard as text and selects it in its box;
    // raises EClipboardError when the clipboard cannot be had.
    void CopyAddress();
    // Gives the keyboard focus to the last button (its space bar presses
    // it); False when the notice has none.
    bool FocusButton();
    // The DPI the notice is laid out for.
    int Dpi() const { return FDpi; }

protected:
    void CreateWnd() override;
    LRESULT WindowProc(UINT Msg, WPARAM WParam, LPARAM LParam) override;
    void Resize() override;

private:
    HWND MakeChild(const wchar_t* className, const std::string& text, DWORD style, DWORD exStyle,
                   int id);
    void MakeLineWindows();
    void UpdateFont();
    void PlaceChildren();

    TNoticeContent FContent;
    std::vector<std::function<void()>> FActions;
    std::vector<HWND> FLineWnds, FButtonWnds;
    HWND FAddressWnd = nullptr;
    HFONT FFont = nullptr; // the message font at FDpi, owned
    int FDpi = 96;
};

// The DPI of a window: its monitor's where the system tells it (per-monitor
// awareness), else the system's.
int WindowDpi(HWND Wnd);
