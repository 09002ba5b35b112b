/*
 * Drives an IDispatch object by member name: each access first asks the object for the name's id,
 * then invokes that id, and a failed lookup ends the call before Invoke. Text is converted from
 * the 8-bit code page to UTF-16 on the way in and back on the way out. DispatchCall also turns
 * failures into words, while put and get return the bare HRESULT.
 */
#include "launcher/OleDispatch.h"

#include "base/Format.h"

namespace {

// The object's own description of an exception it raised, or the system's
// wording of its code; frees what the object allocated.
std::string ExceptionMessage(EXCEPINFO& info, HRESULT hr) {
    // An object may put off filling in the strings until asked, so this must run before any field
    // is read.
    if (info.pfnDeferredFillIn)
        info.pfnDeferredFillIn(&info);
    std::string message = WideToAnsi(info.bstrDescription);
    // A zero scode means the object set no code of that kind, so the HRESULT of Invoke stands in.
    HRESULT code = info.scode ? info.scode : hr;
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrHelpFile);
    return message.empty() ? OleErrorMessage(code) : message;
}

} // namespace

void TVariant::Set(const TDispValue& value) {
    // Releases a string held from before, which overwriting the union would leak.
    VariantClear(&FValue);
    switch (value.kind) {
    case TDispValue::dvInteger:
        FValue.vt = VT_I4;
        FValue.lVal = value.integer;
        break;
    case TDispValue::dvBoolean:
        FValue.vt = VT_BOOL;
        // VARIANT_TRUE is -1, all bits set, not 1.
        FValue.boolVal = value.boolean ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    case TDispValue::dvString:
        SetString(value.text);
        break;
    }
}

void TVariant::SetString(const std::string& text) {
    VariantClear(&FValue);
    std::wstring wide = AnsiToWide(text);
    FValue.vt = VT_BSTR;
    // The explicit length keeps embedded NULs; the BSTR then belongs to the variant, and
    // VariantClear frees it.
    FValue.bstrVal = SysAllocStringLen(wide.data(), UINT(wide.size()));
}

std::wstring AnsiToWide(const std::string& text) {
    if (text.empty())
        return std::wstring();
    int n = MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(size_t(n > 0 ? n : 0), L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), &wide[0], n);
    return wide;
}

std::string WideToAnsi(const wchar_t* text) {
    if (!text || !*text)
        return std::string();
    // Length -1 makes the count include the terminating NUL, so n is 0 on failure and above 1 when
    // there is text.
    int n = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1)
        return std::string();
    std::string out(size_t(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, -1, &out[0], n, nullptr, nullptr);
    out.resize(size_t(n - 1)); // without the terminating NUL
    return out;
}

std::string OleErrorMessage(HRESULT hr) {
    char* buffer = nullptr;
    DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, DWORD(hr), 0, reinterpret_cast<char*>(&buffer), 0, nullptr);
    std::string text = n ? std::string(buffer, n) : std::string();
    LocalFree(buffer);
    // System texts end in a line break. The unsigned cast keeps bytes from 128 up from counting as
    // negative and being cut off.
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32)
        text.pop_back();
    return text.empty() ? Format("OLE error %8.8x", {uint32_t(hr)}) : text;
}

HRESULT DispatchId(IDispatch* object, const std::string& name, DISPID& id) {
    std::wstring wide = AnsiToWide(name);
    LPOLESTR names[1] = {&wide[0]};
    return object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
}

HRESULT DispatchPut(IDispatch* object, const std::string& name, VARIANT* value) {
    DISPID id;
    HRESULT hr = DispatchId(object, name, id);
    if (FAILED(hr))
        return hr;
    // A property put must pass its new value as a named argument with this id.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params = {value, &named, 1, 1};
    return object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &params, nullptr,
                          nullptr, nullptr);
}

HRESULT DispatchGet(IDispatch* object, const std::string& name, VARIANT* result) {
    DISPID id;
    HRESULT hr = DispatchId(object, name, id);
    if (FAILED(hr))
        return hr;
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    return object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, result,
                          nullptr, nullptr);
}

HRESULT DispatchCall(IDispatch* object, const std::string& name, std::string& message) {
    DISPID id;
    HRESULT hr = DispatchId(object, name, id);
    if (FAILED(hr)) {
        message = OleErrorMessage(hr);
        return hr;
    }
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    // Zeroed so that strings the object leaves alone stay null, which SysFreeString accepts.
    EXCEPINFO info = {};
    TVariant result;
    hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none, result.Get(),
                        &info, nullptr);
    if (hr == DISP_E_EXCEPTION)
        message = ExceptionMessage(info, hr);
    else if (FAILED(hr))
        message = OleErrorMessage(hr);
    return hr;
}
