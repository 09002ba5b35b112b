// The visual components: TControl keeps bounds, visibility and alignment;
// TWinControl is a control with a window of its own, created when first
// needed, whose window procedure hands each message to one OnXxx member.
//
// Error policy: an exception that leaves a message handler is caught at the
// window procedure and goes to the application's default error handler, so
// that it never crosses the system's frames. Creating a window that the system
// refuses raises EOutOfResources. Destructors never throw.
#pragma once

#include <windows.h>

#include "base/Classes.h"
#include "gui/FormParser.h"
#include "gui/Graphics.h"

#include <string>
#include <vector>

QB_DECLARE_EXCEPTION(EOutOfResources, Exception)

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

class TWinControl;

class TControl : public TComponent {
public:
    explicit TControl(TComponent* AOwner);
    ~TControl() override;
    const char* ClassName() const override { return "TControl"; }

    TWinControl* Parent() const { return FParent; }
    void SetParent(TWinControl* AParent);

    int Left() const { return FLeft; }
    int Top() const { return FTop; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    void SetLeft(int v) { SetBounds(v, FTop, FWidth, FHeight); }
    void SetTop(int v) { SetBounds(FLeft, v, FWidth, FHeight); }
    void SetWidth(int v) { SetBounds(FLeft, FTop, v, FHeight); }
    void SetHeight(int v) { SetBounds(FLeft, FTop, FWidth, v); }

    bool Visible() const { return FVisible; }
    virtual void SetVisible(bool Value);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }

    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign Value);

    // Applies one stored property of a form description; false when the
    // class has no property of that name. Raises EReadError for a bad value.
    virtual bool ReadProperty(const std::string& name, const TPropValue& value);

protected:
    friend class TWinControl;
    // The window's own size changed (by the system or the user).
    void UpdateBounds(int ALeft, int ATop, int AWidth, int AHeight);

    int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
    bool FVisible = true;
    TAlign FAlign = alNone;

private:
    TWinControl* FParent = nullptr;
};

class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* AOwner);
    ~TWinControl() override;
    const char* ClassName() const override { return "TWinControl"; }

    // The window, created on first use.
    HWND Handle();
    bool HandleAllocated() const { return FHandle != nullptr; }
    void HandleNeeded() { Handle(); }
    // Creates this window and the windows of every child control.
    void CreateHandleTree();

    int ControlCount() const { return int(FControls.size()); }
    TControl* Controls(int i) const { return FControls.at(size_t(i)); }
    // The client area: the window's when it exists, else the stored size.
    RECT ClientRect();

    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    void SetVisible(bool Value) override;
    // Gives the keyboard focus to the control when its window is showing.
    virtual void SetFocus();
    // Places the children with an alignment inside the client area.
    void AlignControls();

    int TabOrder = 0;
    TColor Color = clBtnFace;

    bool ReadProperty(const std::string& name, const TPropValue& value) override;

protected:
    struct TCreateParams {
        std::string WinClassName;
        std::string Caption;
        DWORD Style = 0;
        DWORD ExStyle = 0;
        int X = 0, Y = 0, Width = 0, Height = 0;
        HWND WndParent = nullptr;
    };
    virtual void CreateParams(TCreateParams& Params);
    // Registers the window class and creates the window; a derived control
    // that needs more at creation adds it after calling this.
    virtual void CreateWnd();
    // The dispatcher: one OnXxx member per message, DefaultHandler for the rest.
    virtual LRESULT WindowProc(UINT Msg, WPARAM WParam, LPARAM LParam);
    LRESULT DefaultHandler(UINT Msg, WPARAM WParam, LPARAM LParam);
    // The size changed; the form fires its OnResize here.
    virtual void Resize() {}

    LRESULT OnSize(WPARAM WParam, LPARAM LParam);
    LRESULT OnWindowPosChanged(WPARAM WParam, LPARAM LParam);
    virtual LRESULT OnEraseBkgnd(WPARAM WParam, LPARAM LParam);
    virtual LRESULT OnDestroy(WPARAM WParam, LPARAM LParam);
    LRESULT OnNcDestroy(WPARAM WParam, LPARAM LParam);

    void DestroyHandle();

private:
    friend class TControl;
    static LRESULT CALLBACK StdWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);
    void InsertControl(TControl* c) { FControls.push_back(c); }
    void RemoveControl(TControl* c);

    HWND FHandle = nullptr;
    std::vector<TControl*> FControls;
};
