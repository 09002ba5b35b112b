// TFlashHost: the control that hosts the Shockwave Flash ActiveX control in
// a child window. When its window is created it creates the player, hands it
// the stored settings by name through its dispatch interface (failures are
// ignored) and activates it in place, filling the host's client area.
//
// When the control is not registered, cannot be loaded or reports a
// FlashVersion whose major part (high 16 bits) is below 3, the host stays an
// empty window in the system's window colour: Movie is only stored and Play
// does nothing.
//
// Error policy: creating the window raises EOleError "OLE control activation
// failed" or "Could not obtain OLE control window handle" when an installed
// player cannot be put in place; Play raises EOleException with the player's
// message; setting Movie never raises. The destructor never throws.
#pragma once

#include "gui/Controls.h"
#include "launcher/FlashSettings.h"
#include "launcher/OleDispatch.h"

#include <string>

class TFlashSite;

class TFlashHost : public TWinControl {
public:
    explicit TFlashHost(TComponent* AOwner);
    ~TFlashHost() override;
    const char* ClassName() const override { return "TFlashHost"; }

    TFlashSettings Settings;

    const std::string& Movie() const { return FMovie; }
    // Stores the path and passes it to the player as a wide string converted
    // with the system code page; a failure of the player is dropped.
    void SetMovie(const std::string& Value);
    void Play();
    // True when a usable player sits in the window.
    bool PlayerActive() const { return bool(FInPlace); }

    void SetFocus() override;
    bool ReadProperty(const std::string& name, const TPropValue& value) override;

protected:
    void CreateWnd() override;
    LRESULT WindowProc(UINT Msg, WPARAM WParam, LPARAM LParam) override;
    LRESULT OnPlayerSize(WPARAM WParam, LPARAM LParam);
    LRESULT OnSetFocus(WPARAM WParam, LPARAM LParam);
    LRESULT OnEraseBkgnd(WPARAM WParam, LPARAM LParam) override;
    LRESULT OnDestroy(WPARAM WParam, LPARAM LParam) override;

private:
    bool LoadPlayer();     // false: no usable player, the host stays empty
    void ActivatePlayer(); // raises EOleError
    void ApplySettings();
    void PassMovie();
    void ReleasePlayer();

    std::string FMovie;
    TComPtr<IOleObject> FObject;
    TComPtr<IDispatch> FDispatch;
    TComPtr<IOleInPlaceObject> FInPlace;
    TComPtr<TFlashSite> FSite;
    HWND FPlayerWindow = nullptr;
};
