// Embeds the control registered under the Flash class id in a window and
// talks to it by dispatch names, the way the player does.
#pragma once

#include <windows.h>
#include <ole2.h>

#include <string>

namespace refhost {

class Embedded {
public:
    // Creates, embeds and activates the control; false when any step fails.
    bool Create(HWND window);
    void Resize(const RECT& client);
    void Destroy();

    bool GetInt(const wchar_t* name, long& value);
    bool Put(const wchar_t* name, VARIANT value); // takes over a string value
    bool Call(const wchar_t* name);

private:
    bool Id(const wchar_t* name, DISPID& id);

    IOleObject* object_ = nullptr;
    IDispatch* dispatch_ = nullptr;
};

VARIANT IntValue(long v);
VARIANT BoolValue(bool v);
VARIANT TextValue(const std::wstring& v);

} // namespace refhost
