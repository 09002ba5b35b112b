// The stand-in for the Flash ActiveX control: an in-place OLE object with a
// dispatch interface, which records every call (MockLog.h) instead of
// playing anything. Only what a container needs to embed it is implemented;
// the rest answers E_NOTIMPL, as a test double may.
#pragma once

#include "mockflash/MockWindow.h"
#include "mockflash/Properties.h"

#include <windows.h>
#include <ole2.h>
#include <ocidl.h>

namespace mockflash {

extern LONG g_objects; // live objects, for DllCanUnloadNow

// One object behind five COM interfaces, sharing a single reference count. A container typically
// sets the site, activates through DoVerb, then finds members with GetIDsOfNames and uses them
// through Invoke. The window exists only between activation and InPlaceDeactivate, while the
// properties last as long as the object.
class Control final : public IOleObject,
                      public IOleInPlaceObject,
                      public IDispatch,
                      public IPersistStreamInit,
                      public IOleControl {
public:
    Control();

    // IUnknown (Control.cpp)
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    // Deletes the object when the count reaches zero, so no member may be touched after the last
    // call.
    STDMETHODIMP_(ULONG) Release() override;

    // IOleObject (Control.cpp, DoVerb in InPlace.cpp)
    STDMETHODIMP SetClientSite(IOleClientSite* site) override;
    STDMETHODIMP GetClientSite(IOleClientSite** site) override;
    STDMETHODIMP SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
    STDMETHODIMP Close(DWORD saveOption) override;
    STDMETHODIMP SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
    STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
    STDMETHODIMP InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP GetClipboardData(DWORD, IDataObject**) override { return E_NOTIMPL; }
    // The site argument may be null; the one from SetClientSite is used then. The position may be
    // null too, in which case the site or the parent window supplies the rectangle.
    STDMETHODIMP DoVerb(LONG verb, LPMSG, IOleClientSite* site, LONG, HWND parent,
                        LPCRECT pos) override;
    STDMETHODIMP EnumVerbs(IEnumOLEVERB**) override { return E_NOTIMPL; }
    STDMETHODIMP Update() override { return S_OK; }
    STDMETHODIMP IsUpToDate() override { return S_OK; }
    STDMETHODIMP GetUserClassID(CLSID* id) override;
    STDMETHODIMP GetUserType(DWORD, LPOLESTR*) override { return E_NOTIMPL; }
    STDMETHODIMP SetExtent(DWORD aspect, SIZEL* size) override;
    STDMETHODIMP GetExtent(DWORD aspect, SIZEL* size) override;
    STDMETHODIMP Advise(IAdviseSink*, DWORD* cookie) override;
    STDMETHODIMP Unadvise(DWORD) override { return S_OK; }
    STDMETHODIMP EnumAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
    STDMETHODIMP GetMiscStatus(DWORD aspect, DWORD* status) override;
    STDMETHODIMP SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

    // IOleWindow and IOleInPlaceObject (InPlace.cpp)
    STDMETHODIMP GetWindow(HWND* window) override;
    STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    // Can be called repeatedly: without a window it returns S_OK and records nothing.
    STDMETHODIMP InPlaceDeactivate() override;
    STDMETHODIMP UIDeactivate() override { return S_OK; }
    STDMETHODIMP SetObjectRects(LPCRECT pos, LPCRECT clip) override;
    STDMETHODIMP ReactivateAndUndo() override { return E_NOTIMPL; }

    // IDispatch (Dispatch.cpp)
    STDMETHODIMP GetTypeInfoCount(UINT* count) override;
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override;
    // The interface id, locale and argument index are ignored; the member id and the flags select
    // the action.
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                        EXCEPINFO* error, UINT* argError) override;

    // IPersistStreamInit and IOleControl: stubs (Control.cpp)
    STDMETHODIMP GetClassID(CLSID* id) override { return GetUserClassID(id); }
    // S_FALSE means unchanged, so a container has no reason to save the control.
    STDMETHODIMP IsDirty() override { return S_FALSE; }
    STDMETHODIMP Load(LPSTREAM) override { return E_NOTIMPL; }
    STDMETHODIMP Save(LPSTREAM, BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }
    STDMETHODIMP InitNew() override;
    STDMETHODIMP GetControlInfo(CONTROLINFO*) override { return E_NOTIMPL; }
    STDMETHODIMP OnMnemonic(MSG*) override { return E_NOTIMPL; }
    STDMETHODIMP OnAmbientPropertyChange(DISPID) override { return S_OK; }
    STDMETHODIMP FreezeEvents(BOOL) override { return S_OK; }

private:
    // Private so that only Release can end the object; a delete elsewhere or a Control on the
    // stack does not compile.
    ~Control();
    // Creates the window on the first call and merely shows it again on later ones.
    HRESULT Activate(IOleClientSite* site, HWND parent, LPCRECT pos);
    HRESULT PutProperty(const Member& m, DISPPARAMS* params);
    // Fills error, if given, only when the play is set to fail; the caller then owns the strings
    // in it.
    HRESULT CallPlay(EXCEPINFO* error);
    void LogGeometry(const char* when);

    // Starts at one for the creator, which the class factory releases after its QueryInterface.
    LONG refs_ = 1;
    // Owned reference, or null before SetClientSite and after it is cleared.
    IOleClientSite* site_ = nullptr;
    // Owned reference obtained by the first activation that finds a site, and dropped by
    // InPlaceDeactivate or the destructor.
    IOleInPlaceSite* inPlaceSite_ = nullptr;
    // HIMETRIC has 2540 units to the inch: 401 * 2540 / 96 rounds to 10610 and 217 * 2540 / 96 to
    // 5741.
    SIZEL extent_ = {10610, 5741}; // 401 x 217 pixels in HIMETRIC at 96 dpi
    PropertyStore properties_;
    MockWindow window_;
};

} // namespace mockflash
