// The reference container's client site: the least a container offers an
// in-place control (its window and the position rectangle).
#pragma once

#include <windows.h>
#include <ole2.h>

namespace refhost {

// Lives on the heap and is reference counted: Release deletes it, so it must be made with new.
// Most notifications are simply accepted, because the host keeps no activation state of its own.
class Site final : public IOleClientSite, public IOleInPlaceSite {
public:
    // The window handle is borrowed; the site never destroys it.
    explicit Site(HWND window) : window_(window) {}

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override { return ULONG(InterlockedIncrement(&refs_)); }
    STDMETHODIMP_(ULONG) Release() override;

    // IOleClientSite
    STDMETHODIMP SaveObject() override { return S_OK; }
    STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
    STDMETHODIMP GetContainer(IOleContainer** c) override;
    STDMETHODIMP ShowObject() override { return S_OK; }
    STDMETHODIMP OnShowWindow(BOOL) override { return S_OK; }
    STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }

    // IOleWindow, IOleInPlaceSite
    STDMETHODIMP GetWindow(HWND* w) override;
    STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    // S_OK is the permission to go ahead; S_FALSE would refuse in-place activation.
    STDMETHODIMP CanInPlaceActivate() override { return S_OK; }
    STDMETHODIMP OnInPlaceActivate() override { return S_OK; }
    STDMETHODIMP OnUIActivate() override { return S_OK; }
    STDMETHODIMP GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc, LPRECT pos,
                                  LPRECT clip, LPOLEINPLACEFRAMEINFO info) override;
    STDMETHODIMP Scroll(SIZE) override { return E_NOTIMPL; }
    STDMETHODIMP OnUIDeactivate(BOOL) override { return S_OK; }
    STDMETHODIMP OnInPlaceDeactivate() override { return S_OK; }
    STDMETHODIMP DiscardUndoState() override { return S_OK; }
    STDMETHODIMP DeactivateAndUndo() override { return S_OK; }
    // Accepted without calling SetObjectRects back, so a control that asks for another size keeps
    // the rectangle the host gave it.
    STDMETHODIMP OnPosRectChange(LPCRECT) override { return S_OK; }

private:
    // Starts at one for the creator, which has to call Release once it has handed the site over.
    LONG refs_ = 1;
    HWND window_;
};

} // namespace refhost
