/*
 * Creates the Flash player as an in-process COM object and runs it inside this control's window.
 * CreateWnd drives the start: LoadPlayer obtains the object and checks its version, then
 * ActivatePlayer gives it a site, settings and movie and activates it. FInPlace is set only once
 * activation has succeeded, and the other methods test it, or FPlayerWindow, to learn whether
 * there is a player. ReleasePlayer undoes all this, both when the window is destroyed and from the
 * destructor.
 */
#include "launcher/FlashHost.h"

#include "launcher/FlashSite.h"

#include <ocidl.h>

namespace {

// The Shockwave Flash ActiveX control's class id.
const CLSID kFlashClassId = {
    0xD27CDB6E, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

// The oldest player whose interface the host relies on.
constexpr int kOldestMajorVersion = 3;

// The major version the player reports (high 16 bits of FlashVersion); 0
// when it reports none.
int MajorVersion(IDispatch* player) {
    // The variant is converted in place, so a version reported in another type that converts to a
    // 32-bit integer is accepted too. 0x000A0000 yields 10; a failure yields 0, which LoadPlayer
    // rejects as too old.
    TVariant version;
    if (FAILED(DispatchGet(player, "FlashVersion", version.Get())) ||
        FAILED(VariantChangeType(version.Get(), version.Get(), 0, VT_I4)))
        return 0;
    return int((uint32_t(version.Get()->lVal) >> 16) & 0xFFFF);
}

} // namespace

TFlashHost::TFlashHost(TComponent* AOwner) : TWinControl(AOwner) {
    Color = clWindow; // what shows when there is no player
}

TFlashHost::~TFlashHost() {
    // The window goes first, while virtual calls still reach this class's overrides. ReleasePlayer
    // then covers the case of no window, and finds nothing to do if OnDestroy has already run it.
    DestroyHandle();
    ReleasePlayer();
}

bool TFlashHost::ReadProperty(const std::string& name, const TPropValue& value) {
    return Settings.ReadProperty(name, value) || TWinControl::ReadProperty(name, value);
}

void TFlashHost::SetMovie(const std::string& Value) {
    FMovie = Value;
    // Before activation the path is only stored; ActivatePlayer passes it on later.
    if (PlayerActive())
        PassMovie();
}

void TFlashHost::Play() {
    if (!PlayerActive())
        return;
    std::string message;
    if (FAILED(DispatchCall(FDispatch.Get(), "Play", message)))
        throw EOleException(message);
}

void TFlashHost::SetFocus() {
    if (FPlayerWindow && IsWindowVisible(FPlayerWindow))
        ::SetFocus(FPlayerWindow);
    else
        TWinControl::SetFocus();
}

// --- the player ----------------------------------------------------------------------

void TFlashHost::CreateWnd() {
    TWinControl::CreateWnd();
    if (LoadPlayer())
        ActivatePlayer();
}

bool TFlashHost::LoadPlayer() {
    if (FAILED(CoCreateInstance(kFlashClassId, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                                FObject.ReceiveVoid())) ||
        FAILED(FObject->QueryInterface(IID_IDispatch, FDispatch.ReceiveVoid())) ||
        MajorVersion(FDispatch.Get()) < kOldestMajorVersion) {
        // The object may exist although a later step failed, so both pointers are dropped and the
        // host is left as if nothing had been created.
        FDispatch.Reset();
        FObject.Reset();
        return false;
    }
    return true;
}

// The order matters: the site is set before the player is initialised, and InitNew puts the player
// in its default state, so settings and movie must come after it. Activation is last, so the
// player starts with them in place. LoadPlayer must have succeeded before.
void TFlashHost::ActivatePlayer() {
    FSite = TFlashSite::Create(Handle());
    FObject->SetClientSite(FSite.Get());
    TComPtr<IPersistStreamInit> persist;
    if (SUCCEEDED(FObject->QueryInterface(IID_IPersistStreamInit, persist.ReceiveVoid())))
        persist->InitNew();
    ApplySettings();
    if (!FMovie.empty())
        PassMovie();
    RECT r;
    GetClientRect(Handle(), &r);
    if (FAILED(FObject->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, FSite.Get(), 0, Handle(), &r)))
        throw EOleError("OLE control activation failed");
    if (FAILED(FObject->QueryInterface(IID_IOleInPlaceObject, FInPlace.ReceiveVoid())) ||
        FAILED(FInPlace->GetWindow(&FPlayerWindow)) || !FPlayerWindow) {
        // Clearing FInPlace keeps PlayerActive false after the exception; the object and site stay
        // held until ReleasePlayer.
        FInPlace.Reset();
        throw EOleError("Could not obtain OLE control window handle");
    }
}

void TFlashHost::ApplySettings() {
    for (const TPlayerSetting& s : Settings.DispatchList()) {
        TVariant value;
        value.Set(s.value);
        DispatchPut(FDispatch.Get(), s.name,
                    value.Get()); // a setting the player refuses is skipped
    }
}

void TFlashHost::PassMovie() {
    TVariant value;
    value.SetString(FMovie);
    DispatchPut(FDispatch.Get(), "Movie", value.Get()); // failures are the player's to report
}

// Deactivates, closes, then takes back the site, so that the player no longer refers to it when
// our own reference goes. The null checks and resets make a second call harmless.
void TFlashHost::ReleasePlayer() {
    if (FInPlace)
        FInPlace->InPlaceDeactivate();
    FInPlace.Reset();
    if (FObject) {
        FObject->Close(OLECLOSE_NOSAVE);
        FObject->SetClientSite(nullptr);
    }
    FDispatch.Reset();
    FObject.Reset();
    FSite.Reset();
    FPlayerWindow = nullptr;
}

// --- the window ----------------------------------------------------------------------

LRESULT TFlashHost::WindowProc(UINT Msg, WPARAM WParam, LPARAM LParam) {
    switch (Msg) {
    case WM_SIZE:
        return OnPlayerSize(WParam, LParam);
    case WM_SETFOCUS:
        return OnSetFocus(WParam, LParam);
    default:
        return TWinControl::WindowProc(Msg, WParam, LParam);
    }
}

LRESULT TFlashHost::OnPlayerSize(WPARAM WParam, LPARAM LParam) {
    // A size message can arrive while the window is still being created, before there is a player.
    // The same rectangle serves as position and clip, so nothing of the player is cut off.
    if (FInPlace) {
        RECT r;
        GetClientRect(Handle(), &r);
        FInPlace->SetObjectRects(&r, &r);
    }
    return OnSize(WParam, LParam);
}

// The keyboard goes on to the player's own window.
LRESULT TFlashHost::OnSetFocus(WPARAM WParam, LPARAM LParam) {
    if (FPlayerWindow)
        ::SetFocus(FPlayerWindow);
    return DefaultHandler(WM_SETFOCUS, WParam, LParam);
}

// With a player in place its window covers the host: nothing to erase.
LRESULT TFlashHost::OnEraseBkgnd(WPARAM WParam, LPARAM LParam) {
    return FInPlace ? 1 : TWinControl::OnEraseBkgnd(WParam, LParam);
}

// The player leaves while the window it sits in still exists.
LRESULT TFlashHost::OnDestroy(WPARAM WParam, LPARAM LParam) {
    // Must come before the inherited handling, as the player's window is a child of this one.
    ReleasePlayer();
    return TWinControl::OnDestroy(WParam, LParam);
}
