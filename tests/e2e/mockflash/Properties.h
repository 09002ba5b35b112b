// The dispatch members the stand-in knows: the player settings, Movie,
// FlashVersion and Play, each with its dispatch id and the type a value is
// converted to when it is put.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <string>

namespace mockflash {

enum class MemberKind { Integer, Boolean, Text, Version, Method };

struct Member {
    const wchar_t* name;
    DISPID id;
    MemberKind kind;
};

// Case-insensitive, as dispatch names are; nullptr when unknown.
const Member* FindMember(const wchar_t* name);
const Member* FindMember(DISPID id);

// The values put so far, one per member, initially VT_EMPTY.
class PropertyStore {
public:
    PropertyStore();
    ~PropertyStore();
    PropertyStore(const PropertyStore&) = delete;
    PropertyStore& operator=(const PropertyStore&) = delete;

    // Converts value to the member's type and stores it; on success text is
    // the stored value as the log shows it ("-1", "True", "Window").
    HRESULT Put(const Member& m, const VARIANT& value, std::string& text);
    HRESULT Get(const Member& m, VARIANT* result) const;
    std::wstring Movie() const;

private:
    VARIANT* values_;
};

} // namespace mockflash
