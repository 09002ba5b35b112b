// IUnknown, IOleObject (apart from DoVerb) and the persistence stub.
#include "mockflash/Control.h"

#include "mockflash/ClassId.h"
#include "mockflash/MockLog.h"

namespace mockflash {

LONG g_objects = 0;

namespace {

// A GUID in braces takes 38 characters and a terminator, so 64 is enough.
std::string IidText(REFIID iid) {
    wchar_t text[64];
    StringFromGUID2(iid, text, 64);
    return Utf8(text);
}

} // namespace

// The count rises here and falls at the end of the destructor; in between DllCanUnloadNow answers
// S_FALSE and the DLL stays loaded.
Control::Control() {
    InterlockedIncrement(&g_objects);
    LogLine({"create"});
}

// Gives back whatever the container left in place, so a control released without Close or
// SetClientSite(nullptr) still drops its window and both site references.
Control::~Control() {
    window_.Destroy();
    if (inPlaceSite_)
        inPlaceSite_->Release();
    if (site_)
        site_->Release();
    LogLine({"destroy"});
    InterlockedDecrement(&g_objects);
}

STDMETHODIMP Control::QueryInterface(REFIID iid, void** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // Each of the five bases carries its own IUnknown, so the casts decide which one the caller
    // gets. IID_IUnknown must keep giving the IOleObject one, as COM identity depends on a stable
    // pointer.
    if (iid == IID_IUnknown || iid == IID_IOleObject)
        *out = static_cast<IOleObject*>(this);
    else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceObject)
        *out = static_cast<IOleInPlaceObject*>(this);
    else if (iid == IID_IDispatch)
        *out = static_cast<IDispatch*>(this);
    else if (iid == IID_IPersistStreamInit || iid == IID_IPersist)
        *out = static_cast<IPersistStreamInit*>(this);
    else if (iid == IID_IOleControl)
        *out = static_cast<IOleControl*>(this);
    if (!*out) {
        // What a container asked for and did not get helps to explain a
        // container that then gives up.
        LogLine({"qi-miss", IidText(iid)});
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) Control::AddRef() {
    return ULONG(InterlockedIncrement(&refs_));
}

STDMETHODIMP_(ULONG) Control::Release() {
    LONG n = InterlockedDecrement(&refs_);
    if (n == 0)
        delete this;
    // Uses the local count, because refs_ is gone once the object has deleted itself.
    return ULONG(n);
}

STDMETHODIMP Control::SetClientSite(IOleClientSite* site) {
    LogLine({"SetClientSite", site ? "site" : "null"});
    // The new site is referenced before the old one is released; otherwise setting the same site
    // again could destroy it in between. Null just clears the pointer.
    if (site)
        site->AddRef();
    if (site_)
        site_->Release();
    site_ = site;
    return S_OK;
}

STDMETHODIMP Control::GetClientSite(IOleClientSite** site) {
    if (!site)
        return E_POINTER;
    *site = site_;
    if (site_)
        site_->AddRef();
    return S_OK;
}

// The save option is only recorded. The client site is kept until SetClientSite replaces it or the
// control is destroyed.
STDMETHODIMP Control::Close(DWORD saveOption) {
    LogLine({"Close", std::to_string(saveOption)});
    InPlaceDeactivate();
    return S_OK;
}

STDMETHODIMP Control::GetUserClassID(CLSID* id) {
    if (!id)
        return E_POINTER;
    *id = kFlashClassId;
    return S_OK;
}

// Stores the size for GetExtent and leaves the window alone; that follows SetObjectRects.
STDMETHODIMP Control::SetExtent(DWORD aspect, SIZEL* size) {
    if (!size)
        return E_POINTER;
    LogLine({"SetExtent", std::to_string(aspect),
             std::to_string(size->cx) + " " + std::to_string(size->cy)});
    extent_ = *size;
    return S_OK;
}

STDMETHODIMP Control::GetExtent(DWORD, SIZEL* size) {
    if (!size)
        return E_POINTER;
    *size = extent_;
    return S_OK;
}

// The sink is neither kept nor notified. The fixed cookie suffices because Unadvise accepts any
// value.
STDMETHODIMP Control::Advise(IAdviseSink*, DWORD* cookie) {
    if (cookie)
        *cookie = 1;
    return S_OK;
}

STDMETHODIMP Control::GetMiscStatus(DWORD, DWORD* status) {
    if (!status)
        return E_POINTER;
    *status = OLEMISC_RECOMPOSEONRESIZE | OLEMISC_CANTLINKINSIDE | OLEMISC_INSIDEOUT |
              OLEMISC_ACTIVATEWHENVISIBLE | OLEMISC_SETCLIENTSITEFIRST;
    return S_OK;
}

STDMETHODIMP Control::InitNew() {
    LogLine({"InitNew"});
    return S_OK;
}

} // namespace mockflash
