// TNotice: what the main window shows instead of the empty player area: one
// line of text and, when the notice has an action, a button below it, both
// centred in the area. Aligned to its parent's client area, so it follows
// every size change of the panel it sits in. The player shows one when the
// book plays in the web browser ("This book is open in your web browser.",
// button "Open it again") and one when nothing on this computer can play it.
#pragma once

#include "gui/Controls.h"

#include <functional>
#include <string>

class TNotice : public TWinControl {
public:
    // Without an action there is no button. The action runs when the button
    // is pressed; what it raises goes to the application's default error handler.
    TNotice(TComponent* AOwner, std::string Line, std::string Button = "",
            std::function<void()> Action = nullptr);
    const char* ClassName() const override { return "TNotice"; }

    // Gives the keyboard focus to the button (its space bar presses it);
    // False when the notice has none.
    bool FocusButton();

protected:
    void CreateWnd() override;
    LRESULT WindowProc(UINT Msg, WPARAM WParam, LPARAM LParam) override;
    void Resize() override;

private:
    HWND MakeChild(const char* className, const std::string& text, DWORD style, int id);
    void PlaceChildren();

    std::string FLine, FButtonText;
    std::function<void()> FAction;
    HWND FLineWnd = nullptr;
    HWND FButton = nullptr;
};
