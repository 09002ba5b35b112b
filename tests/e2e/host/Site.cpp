/*
 * Implements the parts of the client site that need more than a fixed answer: interface lookup,
 * lifetime, and the window and rectangles a control asks for while it activates.
 */
#include "host/Site.h"

namespace refhost {

STDMETHODIMP Site::QueryInterface(REFIID iid, void** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // Both base interfaces contain an IUnknown. IID_IUnknown has to give the same pointer each
    // time, since COM compares it to tell objects apart.
    if (iid == IID_IUnknown || iid == IID_IOleClientSite)
        *out = static_cast<IOleClientSite*>(this);
    else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite)
        *out = static_cast<IOleInPlaceSite*>(this);
    if (!*out)
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) Site::Release() {
    LONG n = InterlockedDecrement(&refs_);
    if (n == 0)
        delete this;
    return ULONG(n);
}

STDMETHODIMP Site::GetContainer(IOleContainer** c) {
    if (c)
        *c = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP Site::GetWindow(HWND* w) {
    if (!w)
        return E_POINTER;
    *w = window_;
    return S_OK;
}

STDMETHODIMP Site::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc, LPRECT pos,
                                    LPRECT clip, LPOLEINPLACEFRAMEINFO info) {
    if (frame)
        *frame = nullptr; // no frame: the control gets no menu or toolbar space
    if (doc)
        *doc = nullptr;
    // Position and clip are both the whole client area, so the control fills the host window.
    if (pos)
        GetClientRect(window_, pos);
    if (clip)
        GetClientRect(window_, clip);
    if (info) {
        info->fMDIApp = FALSE;
        info->hwndFrame = window_;
        info->haccel = nullptr;
        info->cAccelEntries = 0;
    }
    return S_OK;
}

} // namespace refhost
