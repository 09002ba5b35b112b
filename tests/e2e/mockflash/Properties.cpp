/*
 * Looks members up by name or id in one fixed table and keeps the value put for each in an array
 * of VARIANTs in the same order. Put converts a value to the member's type before replacing the
 * old one, and Get hands out a copy, so the store remains the owner of its strings. A value's slot
 * follows from the address of its table row, so callers must pass the reference FindMember gave
 * them, not a copy of the Member.
 */
#include "mockflash/Properties.h"

#include "mockflash/MockLog.h"

#include <iterator>

namespace mockflash {

namespace {

const Member kMembers[] = {
    {L"FrameNum", 1, MemberKind::Integer},    {L"Playing", 2, MemberKind::Boolean},
    {L"Quality", 3, MemberKind::Integer},     {L"ScaleMode", 4, MemberKind::Integer},
    {L"AlignMode", 5, MemberKind::Integer},   {L"BackgroundColor", 6, MemberKind::Integer},
    {L"Loop", 7, MemberKind::Boolean},        {L"WMode", 8, MemberKind::Text},
    {L"Menu", 9, MemberKind::Boolean},        {L"Scale", 10, MemberKind::Text},
    {L"DeviceFont", 11, MemberKind::Boolean}, {L"EmbedMovie", 12, MemberKind::Boolean},
    {L"Quality2", 13, MemberKind::Text},      {L"AllowFullscreen", 14, MemberKind::Boolean},
    {L"Movie", 15, MemberKind::Text},         {L"FlashVersion", 16, MemberKind::Version},
    {L"Play", 17, MemberKind::Method},
};
// Sizes the value array, so a row added to the table gets its slot without further change.
constexpr size_t kCount = std::size(kMembers);

VARTYPE TypeOf(MemberKind kind) {
    switch (kind) {
    case MemberKind::Integer:
        return VT_I4;
    case MemberKind::Boolean:
        return VT_BOOL;
    // Text, Version and Method all become strings, so a number put to FlashVersion is stored as
    // text.
    default:
        return VT_BSTR;
    }
}

size_t IndexOf(const Member& m) {
    // The row's position, not its id, is the index: Movie has id 15 and slot 14.
    return size_t(&m - kMembers);
}

} // namespace

const Member* FindMember(const wchar_t* name) {
    for (const Member& m : kMembers)
        if (name && lstrcmpiW(m.name, name) == 0)
            return &m;
    return nullptr;
}

const Member* FindMember(DISPID id) {
    for (const Member& m : kMembers)
        if (m.id == id)
            return &m;
    return nullptr;
}

// new leaves the VARIANTs uninitialised. Without VariantInit, a later VariantClear could try to
// free a garbage pointer.
PropertyStore::PropertyStore() : values_(new VARIANT[kCount]) {
    for (size_t i = 0; i < kCount; ++i)
        VariantInit(&values_[i]);
}

PropertyStore::~PropertyStore() {
    // delete[] knows nothing of the strings the VARIANTs own, so they are released first.
    for (size_t i = 0; i < kCount; ++i)
        VariantClear(&values_[i]);
    delete[] values_;
}

HRESULT PropertyStore::Put(const Member& m, const VARIANT& value, std::string& text) {
    VARIANT converted;
    VariantInit(&converted);
    // Locale-neutral conversion, like an automation server that accepts any
    // type it can coerce; what the host sent is logged separately.
    HRESULT hr = VariantChangeTypeEx(
        &converted, const_cast<VARIANT*>(&value),
        MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), SORT_DEFAULT), 0, TypeOf(m.kind));
    // The old value and text are left as they were, and the cause of the failure is folded into
    // one code.
    if (FAILED(hr))
        return DISP_E_TYPEMISMATCH;
    switch (converted.vt) {
    case VT_I4:
        text = std::to_string(converted.lVal);
        break;
    case VT_BOOL:
        // A true VARIANT_BOOL is -1, so it is tested against zero, not compared with 1.
        text = converted.boolVal ? "True" : "False";
        break;
    default:
        text = Utf8(converted.bstrVal, int(SysStringLen(converted.bstrVal)));
        break;
    }
    VARIANT& slot = values_[IndexOf(m)];
    // Frees the previous string before the plain assignment overwrites its pointer. converted must
    // not be cleared afterwards, as the slot now owns its string.
    VariantClear(&slot);
    slot = converted; // takes over the string
    return S_OK;
}

HRESULT PropertyStore::Get(const Member& m, VARIANT* result) const {
    if (!result)
        return S_OK;
    // VariantCopy clears the target first, so the caller must pass an initialised VARIANT. A
    // member never put yields VT_EMPTY.
    return VariantCopy(result, &values_[IndexOf(m)]);
}

std::wstring PropertyStore::Movie() const {
    // The lookup is dereferenced unchecked and relies on the table having a Movie row.
    const VARIANT& v = values_[IndexOf(*FindMember(L"Movie"))];
    return v.vt == VT_BSTR && v.bstrVal ? std::wstring(v.bstrVal, SysStringLen(v.bstrVal))
                                        : std::wstring();
}

} // namespace mockflash
