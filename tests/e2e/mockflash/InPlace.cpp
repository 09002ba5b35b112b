// In-place activation: the window is created inside the site's window the
// first time a verb asks for it, and follows SetObjectRects.
#include "mockflash/Control.h"

#include "mockflash/MockLog.h"

namespace mockflash {

namespace {

std::string ClassOf(HWND hwnd) {
    wchar_t name[128] = L"";
    GetClassNameW(hwnd, name, 128);
    return Utf8(name);
}

// The rectangle is mapped as two points, its corners. A 600 x 400 client area whose origin is at
// (100, 50) on the screen becomes {100, 50, 700, 450}.
RECT ClientOnScreen(HWND hwnd) {
    RECT r;
    GetClientRect(hwnd, &r);
    MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

} // namespace

STDMETHODIMP Control::DoVerb(LONG verb, LPMSG, IOleClientSite* site, LONG, HWND parent,
                             LPCRECT pos) {
    LogLine({"DoVerb", std::to_string(verb)});
    switch (verb) {
    case OLEIVERB_PRIMARY:
    case OLEIVERB_SHOW:
    case OLEIVERB_UIACTIVATE:
    case OLEIVERB_INPLACEACTIVATE:
        // The site passed with the verb takes precedence over the one from SetClientSite.
        return Activate(site ? site : site_, parent, pos);
    case OLEIVERB_HIDE:
        if (window_.Handle())
            ShowWindow(window_.Handle(), SW_HIDE);
        return S_OK;
    default:
        // This is a success code, so a caller that tests with FAILED does not see an unknown verb
        // as an error.
        return OLEOBJ_S_INVALIDVERB;
    }
}

HRESULT Control::Activate(IOleClientSite* site, HWND parent, LPCRECT pos) {
    // A second verb ends here, with its position ignored. Embedded::Create relies on this: its
    // in-place verb creates the window and its show verb only makes it visible.
    if (window_.Handle()) {
        ShowWindow(window_.Handle(), SW_SHOW);
        return S_OK;
    }
    // The reference is kept for the later OnInPlaceDeactivate call, and reused if an earlier
    // attempt already got it.
    if (!inPlaceSite_ && site)
        site->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(&inPlaceSite_));
    RECT rect = {0, 0, 0, 0};
    bool haveRect = pos != nullptr;
    if (pos)
        rect = *pos;
    if (inPlaceSite_) {
        HRESULT can = inPlaceSite_->CanInPlaceActivate();
        LogLine({"CanInPlaceActivate", can == S_OK ? "yes" : "no"});
        inPlaceSite_->OnInPlaceActivate();
        HWND siteWindow = nullptr;
        // The site's own window replaces the parent passed with the verb, which is used only when
        // the site gives none.
        if (SUCCEEDED(inPlaceSite_->GetWindow(&siteWindow)) && siteWindow)
            parent = siteWindow;
        IOleInPlaceFrame* frame = nullptr;
        IOleInPlaceUIWindow* doc = nullptr;
        RECT posRect, clipRect;
        OLEINPLACEFRAMEINFO info = {};
        // The caller has to set the structure size before GetWindowContext.
        info.cb = sizeof info;
        if (SUCCEEDED(inPlaceSite_->GetWindowContext(&frame, &doc, &posRect, &clipRect, &info))) {
            // A position passed with the verb wins over the site's. The site is asked in any case,
            // as a container may expect the call.
            if (!haveRect)
                rect = posRect;
            haveRect = true;
        }
        if (frame)
            frame->Release();
        if (doc)
            doc->Release();
    }
    if (!parent) {
        LogLine({"activate-failed", "no parent window"});
        return E_UNEXPECTED;
    }
    // Last resort, when neither the verb nor the site gave a rectangle: fill the parent.
    if (!haveRect)
        GetClientRect(parent, &rect);
    if (!window_.Create(parent, rect)) {
        LogLine({"activate-failed", "CreateWindow"});
        return E_FAIL;
    }
    LogLine({"activate", ClassOf(parent), RectText(rect)});
    return S_OK;
}

STDMETHODIMP Control::GetWindow(HWND* window) {
    if (!window)
        return E_POINTER;
    *window = window_.Handle();
    LogLine({"GetWindow", *window ? "window" : "none"});
    return *window ? S_OK : E_FAIL;
}

STDMETHODIMP Control::InPlaceDeactivate() {
    // Embedded::Destroy calls this directly and then again through Close; the second call stops
    // here, so the log holds one entry.
    if (!window_.Handle())
        return S_OK;
    LogLine({"InPlaceDeactivate"});
    // The window goes before the site is told, and the site pointer is cleared so that the next
    // activation asks for it afresh.
    window_.Destroy();
    if (inPlaceSite_) {
        inPlaceSite_->OnInPlaceDeactivate();
        inPlaceSite_->Release();
        inPlaceSite_ = nullptr;
    }
    return S_OK;
}

// Moves the window to the position rectangle; the clip rectangle is ignored.
STDMETHODIMP Control::SetObjectRects(LPCRECT pos, LPCRECT) {
    if (!pos)
        return E_POINTER;
    LogLine({"SetObjectRects", RectText(*pos)});
    window_.Move(*pos);
    return S_OK;
}

void Control::LogGeometry(const char* when) {
    HWND own = window_.Handle();
    if (!own) {
        LogLine({"geometry", when, "none"});
        return;
    }
    RECT mine;
    GetWindowRect(own, &mine);
    HWND top = GetAncestor(own, GA_ROOT);
    // Both rectangles are in screen coordinates, so the control's can be compared directly with
    // the client area of its top-level window.
    LogLine({"geometry", when, RectText(mine), RectText(ClientOnScreen(top)),
             IsZoomed(top) ? "zoomed" : "not-zoomed", IsWindowVisible(own) ? "visible" : "hidden"});
}

} // namespace mockflash
