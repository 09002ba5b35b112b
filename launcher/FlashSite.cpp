/*
 * Implements the COM objects through which the player asks its container for windows, a frame and
 * its place. A site is created for the host window and itself creates the frame for the top-level
 * window above it. The player reaches the frame through GetWindowContext, which also gives it its
 * rectangle. Both objects delete themselves when their last reference is released.
 */
#include "launcher/FlashSite.h"

// --- the frame ---------------------------------------------------------------------

TComPtr<TFlashFrame> TFlashFrame::Create(HWND frame) {
    return TComPtr<TFlashFrame>::Adopt(new TFlashFrame(frame));
}

HRESULT STDMETHODCALLTYPE TFlashFrame::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    // These four interfaces form a single line of inheritance, so one pointer serves for all of
    // them.
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IOleWindow) ||
        IsEqualIID(riid, IID_IOleInPlaceUIWindow) || IsEqualIID(riid, IID_IOleInPlaceFrame)) {
        *ppv = static_cast<IOleInPlaceFrame*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE TFlashFrame::Release() {
    // The count is copied because FRefs is gone after the delete. It is a plain integer, so
    // references must be taken and released on one thread.
    ULONG left = --FRefs;
    if (left == 0)
        delete this;
    return left;
}

HRESULT STDMETHODCALLTYPE TFlashFrame::GetWindow(HWND* phwnd) {
    if (!phwnd)
        return E_POINTER;
    *phwnd = FFrame;
    return S_OK;
}

// --- the site ----------------------------------------------------------------------

TComPtr<TFlashSite> TFlashSite::Create(HWND host) {
    return TComPtr<TFlashSite>::Adopt(new TFlashSite(host));
}

TFlashSite::TFlashSite(HWND host)
    : FHost(host), FFrame(TFlashFrame::Create(GetAncestor(host, GA_ROOT))) {}

HRESULT STDMETHODCALLTYPE TFlashSite::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    // The class has two interface bases, each with its own IUnknown part. COM requires the same
    // pointer for every request for IUnknown, so it is always answered from the IOleClientSite
    // side; the casts select the right base for the others.
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IOleClientSite))
        *ppv = static_cast<IOleClientSite*>(this);
    else if (IsEqualIID(riid, IID_IOleWindow) || IsEqualIID(riid, IID_IOleInPlaceSite))
        *ppv = static_cast<IOleInPlaceSite*>(this);
    else {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG STDMETHODCALLTYPE TFlashSite::Release() {
    ULONG left = --FRefs;
    if (left == 0)
        delete this;
    return left;
}

HRESULT STDMETHODCALLTYPE TFlashSite::GetMoniker(DWORD, DWORD, IMoniker** ppmk) {
    if (ppmk)
        *ppmk = nullptr;
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE TFlashSite::GetContainer(IOleContainer** ppContainer) {
    // The out pointer is cleared even on failure, so the caller is not left with a stray value.
    if (ppContainer)
        *ppContainer = nullptr;
    return E_NOINTERFACE;
}

HRESULT STDMETHODCALLTYPE TFlashSite::GetWindow(HWND* phwnd) {
    if (!phwnd)
        return E_POINTER;
    *phwnd = FHost;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TFlashSite::GetWindowContext(IOleInPlaceFrame** ppFrame,
                                                       IOleInPlaceUIWindow** ppDoc,
                                                       LPRECT lprcPosRect, LPRECT lprcClipRect,
                                                       LPOLEINPLACEFRAMEINFO lpFrameInfo) {
    if (!ppFrame || !ppDoc || !lprcPosRect || !lprcClipRect || !lpFrameInfo)
        return E_POINTER;
    // The caller receives a reference of its own and releases it; without this AddRef, that
    // release would take away the one the site holds.
    FFrame->AddRef();
    *ppFrame = FFrame.Get();
    *ppDoc = nullptr; // no document window between frame and site
    // Position and clip are both the full client area: a host of 640 by 480 gives 0, 0, 640, 480.
    // OnPlayerSize in the host later sends the same kind of rectangle.
    GetClientRect(FHost, lprcPosRect);
    *lprcClipRect = *lprcPosRect;
    lpFrameInfo->fMDIApp = FALSE;
    lpFrameInfo->hwndFrame = GetAncestor(FHost, GA_ROOT);
    // No accelerator table, hence a count of zero.
    lpFrameInfo->haccel = nullptr;
    lpFrameInfo->cAccelEntries = 0;
    return S_OK;
}
