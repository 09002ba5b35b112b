// TWebNotice: what the main window shows instead of the empty player area
// when the book plays in the web browser: one line, "This book is open in
// your web browser.", and below it a button "Open it again", both centred in
// the area. Aligned to its parent's client area, so it follows every size
// change of the panel it sits in.
#pragma once

#include "gui/Controls.h"

#include <functional>

class TWebNotice : public TWinControl {
  public:
    static const char kLine[];
    static const char kButton[];

    // OnOpenAgain runs when the button is pressed; what it raises goes to the
    // application's default error handler.
    TWebNotice(TComponent* AOwner, std::function<void()> OnOpenAgain);
    const char* ClassName() const override { return "TWebNotice"; }

    // Gives the keyboard focus to the button (its space bar presses it).
    void SetFocus() override;

  protected:
    void CreateWnd() override;
    LRESULT WindowProc(UINT Msg, WPARAM WParam, LPARAM LParam) override;
    void Resize() override;

  private:
    HWND MakeChild(const char* className, const char* text, DWORD style, int id);
    void PlaceChildren();

    std::function<void()> FOnOpenAgain;
    HWND FLine = nullptr;
    HWND FButton = nullptr;
};
