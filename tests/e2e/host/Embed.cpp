/*
 * Creates an in-process COM control, activates it in place inside a window and drives it
 * late-bound through IDispatch. Create fills the two interface pointers that the other methods
 * share, and Destroy gives them back, so Destroy has to run while COM is still initialized.
 * GetInt, Put and Call each resolve the member name through Id first and stop there if it is
 * unknown. The free functions at the end build the VARIANTs that Put consumes.
 */
#include "host/Embed.h"

#include "host/Site.h"

namespace refhost {

namespace {

const CLSID kFlashClassId = {
    0xD27CDB6E, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

} // namespace

bool Embedded::Create(HWND window) {
    if (FAILED(CoCreateInstance(kFlashClassId, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                                reinterpret_cast<void**>(&object_))))
        return false;
    // The new site starts with one reference, which belongs to this function. SetClientSite lets
    // the control take its own, so after the Release below the control alone keeps the site alive.
    Site* site = new Site(window);
    object_->SetClientSite(site);
    RECT client;
    GetClientRect(window, &client);
    HRESULT hr = object_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site, 0, window, &client);
    site->Release();
    // object_ stays set on this path, so a later Destroy still closes and releases the control.
    if (FAILED(hr))
        return false;
    object_->DoVerb(OLEIVERB_SHOW, nullptr, site, 0, window, &client);
    Resize(client);
    return SUCCEEDED(object_->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch_)));
}

void Embedded::Resize(const RECT& client) {
    IOleInPlaceObject* inPlace = nullptr;
    if (object_ && SUCCEEDED(object_->QueryInterface(IID_IOleInPlaceObject,
                                                     reinterpret_cast<void**>(&inPlace)))) {
        inPlace->SetObjectRects(&client, &client);
        inPlace->Release();
    }
}

// Both pointers end up null, so a second call does nothing, and a call after a failed Create
// releases just what was obtained.
void Embedded::Destroy() {
    if (dispatch_)
        dispatch_->Release();
    dispatch_ = nullptr;
    if (object_) {
        IOleInPlaceObject* inPlace = nullptr;
        if (SUCCEEDED(object_->QueryInterface(IID_IOleInPlaceObject,
                                              reinterpret_cast<void**>(&inPlace)))) {
            inPlace->InPlaceDeactivate();
            inPlace->Release();
        }
        object_->Close(OLECLOSE_NOSAVE);
        object_->SetClientSite(nullptr);
        object_->Release();
    }
    object_ = nullptr;
}

bool Embedded::Id(const wchar_t* name, DISPID& id) {
    LPOLESTR n = const_cast<LPOLESTR>(name);
    return dispatch_ &&
           SUCCEEDED(dispatch_->GetIDsOfNames(IID_NULL, &n, 1, LOCALE_USER_DEFAULT, &id));
}

bool Embedded::GetInt(const wchar_t* name, long& value) {
    DISPID id;
    if (!Id(name, id))
        return false;
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    VARIANT result;
    VariantInit(&result);
    // Both flags are passed because a server may expose a readable member as a method or as a
    // property.
    HRESULT hr =
        dispatch_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD | DISPATCH_PROPERTYGET,
                          &none, &result, nullptr, nullptr);
    // Converts in place, so a VT_I2 of 7 becomes a VT_I4 of 7 before lVal is read.
    if (SUCCEEDED(hr))
        hr = VariantChangeType(&result, &result, 0, VT_I4);
    value = SUCCEEDED(hr) ? result.lVal : 0;
    VariantClear(&result);
    return SUCCEEDED(hr);
}

bool Embedded::Put(const wchar_t* name, VARIANT value) {
    DISPID id;
    bool ok = Id(name, id);
    if (ok) {
        DISPID named = DISPID_PROPERTYPUT;
        DISPPARAMS params = {&value, &named, 1, 1};
        ok = SUCCEEDED(dispatch_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT,
                                         &params, nullptr, nullptr, nullptr));
    }
    // Reached even when the name is unknown, because Put owns the value: a BSTR from TextValue is
    // freed on either path.
    VariantClear(&value);
    return ok;
}

bool Embedded::Call(const wchar_t* name) {
    DISPID id;
    if (!Id(name, id))
        return false;
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    EXCEPINFO error = {};
    HRESULT hr = dispatch_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none,
                                   nullptr, &error, nullptr);
    // The caller of Invoke owns these strings. The structure was zeroed, and SysFreeString ignores
    // null, so fields the control left alone do no harm.
    SysFreeString(error.bstrSource);
    SysFreeString(error.bstrDescription);
    SysFreeString(error.bstrHelpFile);
    return SUCCEEDED(hr);
}

VARIANT IntValue(long v) {
    VARIANT r;
    VariantInit(&r);
    r.vt = VT_I4;
    r.lVal = v;
    return r;
}

VARIANT BoolValue(bool v) {
    VARIANT r;
    VariantInit(&r);
    r.vt = VT_BOOL;
    // VARIANT_TRUE is -1, not 1, so the C++ bool can't be stored directly.
    r.boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
    return r;
}

VARIANT TextValue(const std::wstring& v) {
    VARIANT r;
    VariantInit(&r);
    r.vt = VT_BSTR;
    r.bstrVal = SysAllocStringLen(v.data(), UINT(v.size()));
    return r;
}

} // namespace refhost
