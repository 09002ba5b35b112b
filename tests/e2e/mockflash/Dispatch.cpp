// IDispatch: members by name, property puts converted and recorded, the
// version query and Play.
#include "mockflash/Control.h"

#include "mockflash/MockConfig.h"
#include "mockflash/MockLog.h"
#include "mockflash/Probe.h"

#include <cstdio>

namespace mockflash {

namespace {

// Pads to eight digits, so a version with 3 in its high word, 3 << 16, is logged as 0x00030000.
std::string Hex(unsigned long value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08lX", value);
    return buf;
}

// The type the container sent, for the record: "VT_I4", "VT_BOOL", ...
std::string TypeName(VARTYPE vt) {
    // The mask drops the by-reference and array flags, so VT_BYREF | VT_BSTR is still logged as
    // VT_BSTR. The default case prints the unmasked number: VT_R8 gives "VT_5".
    switch (vt & VT_TYPEMASK) {
    case VT_I2:
        return "VT_I2";
    case VT_I4:
        return "VT_I4";
    case VT_BOOL:
        return "VT_BOOL";
    case VT_BSTR:
        return "VT_BSTR";
    case VT_INT:
        return "VT_INT";
    case VT_UI4:
        return "VT_UI4";
    default:
        return "VT_" + std::to_string(vt);
    }
}

BSTR Wide(const std::string& text) {
    // The first conversion only measures. The length passed excludes the terminator, which
    // SysAllocStringLen adds itself, and the second call then fills the BSTR.
    int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), int(text.size()), nullptr, 0);
    BSTR b = SysAllocStringLen(nullptr, UINT(n));
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), int(text.size()), b, n);
    return b;
}

} // namespace

// Zero tells the container that there is no type information, in line with GetTypeInfo answering
// E_NOTIMPL.
STDMETHODIMP Control::GetTypeInfoCount(UINT* count) {
    if (!count)
        return E_POINTER;
    *count = 0;
    return S_OK;
}

STDMETHODIMP Control::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
    if (!names || !ids || count == 0)
        return E_INVALIDARG;
    HRESULT hr = S_OK;
    for (UINT i = 0; i < count; ++i) {
        // Only the first name is a member; the others would name arguments,
        // which no member here has.
        const Member* m = i == 0 ? FindMember(names[i]) : nullptr;
        // Every slot is filled even after a miss, but one unknown name makes the whole call return
        // DISP_E_UNKNOWNNAME.
        ids[i] = m ? m->id : DISPID_UNKNOWN;
        if (!m) {
            LogLine({"unknown-name", Utf8(names[i])});
            hr = DISP_E_UNKNOWNNAME;
        }
    }
    return hr;
}

// Looks the member up by id and branches on its kind before its flags. A member used in a way its
// kind does not allow gets the same answer as an unknown id, but only the unknown id is logged.
STDMETHODIMP Control::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params,
                             VARIANT* result, EXCEPINFO* error, UINT*) {
    const Member* m = FindMember(id);
    if (!m) {
        LogLine({"unknown-id", std::to_string(id)});
        return DISP_E_MEMBERNOTFOUND;
    }
    if (m->kind == MemberKind::Method) {
        if (!(flags & DISPATCH_METHOD))
            return DISP_E_MEMBERNOTFOUND;
        return CallPlay(error);
    }
    if (m->kind == MemberKind::Version) {
        // Either flag will do, so a container may read the version as a method call or as a
        // property.
        if (!(flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)))
            return DISP_E_MEMBERNOTFOUND;
        long version = ReportedVersion();
        LogLine({"get", "FlashVersion", Hex(version)});
        // A caller that does not want the value may pass null; the query is recorded all the same.
        if (result) {
            VariantInit(result);
            result->vt = VT_I4;
            result->lVal = version;
        }
        return S_OK;
    }
    // Tested before the get flag, so a call that carries both is treated as a put.
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF))
        return PutProperty(*m, params);
    if (flags & DISPATCH_PROPERTYGET) {
        LogLine({"get", Utf8(m->name)});
        return properties_.Get(*m, result);
    }
    return DISP_E_MEMBERNOTFOUND;
}

HRESULT Control::PutProperty(const Member& m, DISPPARAMS* params) {
    std::string name = Utf8(m.name);
    // Automation requires the value as the one named argument
    // DISPID_PROPERTYPUT; a real server rejects anything else, so does this.
    if (!params || params->cArgs != 1 || params->cNamedArgs != 1 || !params->rgdispidNamedArgs ||
        params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT) {
        LogLine({"put-malformed", name});
        return DISP_E_PARAMNOTFOUND;
    }
    const VARIANT& value = params->rgvarg[0];
    std::string text;
    // The store converts the value and hands back its text form for the log. A refusal is logged
    // with the type sent, which shows what the container got wrong.
    HRESULT hr = properties_.Put(m, value, text);
    if (FAILED(hr)) {
        LogLine({"put-refused", name, TypeName(value.vt)});
        return hr;
    }
    LogLine({"put", name, TypeName(value.vt), text});
    // Setting the movie also takes a snapshot of geometry and probes, so the log shows the state
    // before Play. The lookup result is dereferenced, so the member table must keep a Movie entry.
    if (m.id == FindMember(L"Movie")->id) {
        LogGeometry("movie");
        LogProbes("movie");
    }
    return S_OK;
}

HRESULT Control::CallPlay(EXCEPINFO* error) {
    std::string description;
    if (PlayFails(description)) {
        LogLine({"call-failed", "Play", description});
        if (error) {
            // Cleared first so that the fields not set here are null: Embedded::Call frees the
            // help file string too.
            ZeroMemory(error, sizeof *error);
            error->scode = E_FAIL;
            error->bstrSource = Wide("mock Flash control");
            error->bstrDescription = Wide(description);
        }
        // This code tells the caller to look in EXCEPINFO, where scode holds the actual failure,
        // E_FAIL.
        return DISP_E_EXCEPTION;
    }
    LogLine({"call", "Play"});
    // The window is updated before the geometry is logged, so the record describes the playing
    // state.
    window_.ShowPlaying(properties_.Movie());
    LogGeometry("play");
    LogProbes("play");
    return S_OK;
}

} // namespace mockflash
