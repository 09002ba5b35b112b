/*
 * Maps the player's settings between the stored form, the fields of TFlashSettings and the values
 * sent to the player. Both methods walk the one table kFields: ReadProperty finds a row by its
 * stored name and writes the field, DispatchList turns every row into a named value. A new setting
 * therefore needs a row here, or it is neither read nor sent.
 */
#include "launcher/FlashSettings.h"

#include "base/Strings.h"
#include "gui/PropertyValue.h"

namespace {

// Where each setting lives and of which kind it is; the table's order is the
// order in which they are stored and passed on.
struct TSettingField {
    // In each row exactly one of the three member pointers is set, and it tells the field's type.
    // The kind tells the form in which the value is sent, which may differ from that type.
    const char* property; // as stored in the form description
    const char* dispatchName;
    TDispValue::Kind kind;
    int32_t TFlashSettings::*integer;
    bool TFlashSettings::*boolean;
    std::string TFlashSettings::*text;
};

using S = TFlashSettings;
const TSettingField kFields[] = {
    {"FrameNum", "FrameNum", TDispValue::dvInteger, &S::FrameNum, nullptr, nullptr},
    {"Playing", "Playing", TDispValue::dvBoolean, nullptr, &S::Playing, nullptr},
    {"Quality", "Quality", TDispValue::dvInteger, &S::Quality, nullptr, nullptr},
    {"ScaleMode", "ScaleMode", TDispValue::dvInteger, &S::ScaleMode, nullptr, nullptr},
    {"AlignMode", "AlignMode", TDispValue::dvInteger, &S::AlignMode, nullptr, nullptr},
    {"BackgroundColor", "BackgroundColor", TDispValue::dvInteger, &S::BackgroundColor, nullptr,
     nullptr},
    {"Loop", "Loop", TDispValue::dvBoolean, nullptr, &S::Loop, nullptr},
    {"WMode", "WMode", TDispValue::dvString, nullptr, nullptr, &S::WMode},
    {"Menu", "Menu", TDispValue::dvBoolean, nullptr, &S::Menu, nullptr},
    {"Scale", "Scale", TDispValue::dvString, nullptr, nullptr, &S::Scale},
    {"DeviceFont", "DeviceFont", TDispValue::dvBoolean, nullptr, &S::DeviceFont, nullptr},
    {"EmbedMovie", "EmbedMovie", TDispValue::dvBoolean, nullptr, &S::EmbedMovie, nullptr},
    {"Quality2", "Quality2", TDispValue::dvString, nullptr, nullptr, &S::Quality2},
    // The player keeps this one as the text "true" or "false".
    {"AllowFullscreen", "AllowFullScreen", TDispValue::dvString, nullptr, &S::AllowFullscreen,
     nullptr},
};

} // namespace

bool TFlashSettings::ReadProperty(const std::string& name, const TPropValue& value) {
    for (const TSettingField& f : kFields) {
        if (CompareText(name, f.property) != 0)
            continue;
        // The set pointer decides, not the kind: AllowFullscreen is read as a Boolean though it is
        // sent as text. If the conversion raises, the field keeps its former value.
        if (f.integer)
            this->*f.integer = AsInteger(value);
        else if (f.boolean)
            this->*f.boolean = AsBoolean(value);
        else
            this->*f.text = AsString(value);
        return true;
    }
    return false;
}

std::vector<TPlayerSetting> TFlashSettings::DispatchList() const {
    std::vector<TPlayerSetting> list;
    for (const TSettingField& f : kFields) {
        TPlayerSetting s;
        s.name = f.dispatchName;
        s.value.kind = f.kind;
        // Only the member of the value that matches its kind is filled; the others keep their
        // defaults. AllowFullscreen = false falls to the third branch and leaves as
        // "AllowFullScreen" with the text "false".
        if (f.integer)
            s.value.integer = this->*f.integer;
        else if (f.boolean && f.kind == TDispValue::dvBoolean)
            s.value.boolean = this->*f.boolean;
        else if (f.boolean)
            s.value.text = (this->*f.boolean) ? "true" : "false";
        else
            s.value.text = this->*f.text;
        list.push_back(std::move(s));
    }
    return list;
}
