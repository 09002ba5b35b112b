// The stored settings of the Flash player control, and the form in which they
// are passed on to the player through its dispatch interface.
#pragma once

#include "gui/FormParser.h"

#include <cstdint>
#include <string>
#include <vector>

// One value for the player's dispatch interface: a 32-bit integer (VT_I4), a
// Boolean (VT_BOOL) or a string (VT_BSTR, converted from the system code page).
struct TDispValue {
    enum Kind { dvInteger, dvBoolean, dvString };
    Kind kind = dvInteger;
    int32_t integer = 0;
    bool boolean = false;
    std::string text;
};

struct TPlayerSetting {
    std::string name; // the player's property name
    TDispValue value;
};

class TFlashSettings {
public:
    int32_t FrameNum = -1;
    bool Playing = true;
    int32_t Quality = 1;
    int32_t ScaleMode = 0;
    int32_t AlignMode = 0;
    int32_t BackgroundColor = -1;
    bool Loop = true;
    std::string WMode = "Window";
    bool Menu = true;
    std::string Scale = "ShowAll";
    bool DeviceFont = false;
    bool EmbedMovie = false;
    std::string Quality2 = "High";
    bool AllowFullscreen = false;

    // Reads one stored setting; false when the name is not one of them.
    // Raises EReadError "Invalid property value" for a value of the wrong kind.
    bool ReadProperty(const std::string& name, const TPropValue& value);

    // Every setting as it goes to the player, in stored order.
    std::vector<TPlayerSetting> DispatchList() const;
};
