// The player control's stored settings: read from the form description and
// passed on to the player by name, in stored order, with their kinds.
#include "TestSupport.h"

#include "gui/FormParser.h"
#include "launcher/FlashSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Parses form text, hands each property of one object to TFlashSettings::ReadProperty and checks
// what comes out, both in the settings' own fields and in the list DispatchList makes for the
// player. ReadHost is the way in; Describe is the way out, turning a setting into one short string
// so that name, kind and value are compared together. The included text serves the first test, and
// the other two write their own small objects.
const char kMainFrmText[] =
#include "launcher/MainFrmText.inc"
    ;

// "name=I:1", "name=B:true", "name=S:text"
std::string Describe(const TPlayerSetting& s) {
    // The kind picks the one member that is read, and its letter keeps the string "true" apart
    // from the boolean: S:true against B:true.
    switch (s.value.kind) {
    case TDispValue::dvInteger:
        return s.name + "=I:" + std::to_string(s.value.integer);
    case TDispValue::dvBoolean:
        return s.name + "=B:" + (s.value.boolean ? "true" : "false");
    case TDispValue::dvString:
        return s.name + "=S:" + s.value.text;
    }
    // Reached only if kind is none of the three; the question mark then fails the comparison.
    return "?";
}

TFlashSettings ReadHost(const TFormObject& host) {
    TFlashSettings settings;
    // The result is dropped on purpose: the control also stores names such as Left, for which
    // ReadProperty returns false.
    for (const TFormProperty& p : host.properties)
        settings.ReadProperty(p.name, p.value);
    return settings;
}

TEST(TFlashSettings, TheFormsSettingsGoToThePlayerInStoredOrder) {
    TFormObject form = ParseFormText(kMainFrmText);
    // The panel is the form's first child and the player control the panel's; at() throws if
    // either is absent.
    TFlashSettings settings = ReadHost(form.children.at(0).children.at(0));
    std::vector<std::string> passed;
    for (const TPlayerSetting& s : settings.DispatchList())
        passed.push_back(Describe(s));
    // The last entry differs from what was read: the boolean AllowFullscreen is passed on as a
    // string and with a capital S in Screen.
    const std::vector<std::string> expected = {
        "FrameNum=I:-1",   "Playing=B:false",         "Quality=I:1",        "ScaleMode=I:0",
        "AlignMode=I:0",   "BackgroundColor=I:-1",    "Loop=B:true",        "WMode=S:Window",
        "Menu=B:true",     "Scale=S:ShowAll",         "DeviceFont=B:false", "EmbedMovie=B:false",
        "Quality2=S:High", "AllowFullScreen=S:false",
    };
    EXPECT_EQ(expected, passed);
}

TEST(TFlashSettings, EveryValueIsTakenFromTheDescription) {
    // Each value differs from the one in the player's own form, so a setting that was skipped and
    // kept such a value would show.
    TFormObject host =
        ParseFormText("object F: TFlashHost\n"
                      " FrameNum = 7\n Playing = True\n Quality = 3\n ScaleMode = 2\n"
                      " AlignMode = 5\n BackgroundColor = 16711680\n Loop = False\n"
                      " WMode = 'Opaque'\n Menu = False\n Scale = 'NoScale'\n"
                      " DeviceFont = True\n EmbedMovie = True\n Quality2 = 'Low'\n"
                      " AllowFullscreen = True\nend");
    TFlashSettings s = ReadHost(host);
    EXPECT_EQ(7, s.FrameNum);
    EXPECT_TRUE(s.Playing);
    EXPECT_EQ(3, s.Quality);
    EXPECT_EQ(2, s.ScaleMode);
    EXPECT_EQ(5, s.AlignMode);
    EXPECT_EQ(16711680, s.BackgroundColor);
    EXPECT_FALSE(s.Loop);
    EXPECT_EQ("Opaque", s.WMode);
    EXPECT_FALSE(s.Menu);
    EXPECT_EQ("NoScale", s.Scale);
    EXPECT_TRUE(s.DeviceFont);
    EXPECT_TRUE(s.EmbedMovie);
    EXPECT_EQ("Low", s.Quality2);
    EXPECT_TRUE(s.AllowFullscreen);
    EXPECT_EQ("AllowFullScreen=S:true", Describe(s.DispatchList().back()));
}

TEST(TFlashSettings, OtherNamesAreNotSettingsAndWrongKindsAreRefused) {
    // Loop = 1 is an integer where a boolean is wanted, and the unquoted Window is an identifier
    // where a string is wanted.
    TFormObject host =
        ParseFormText("object F: TFlashHost\n Left = 1\n Loop = 1\n WMode = Window\nend");
    TFlashSettings s;
    EXPECT_FALSE(s.ReadProperty("Left", host.properties[0].value));
    EXPECT_THROW_MSG(s.ReadProperty("Loop", host.properties[1].value), "EReadError",
                     "Invalid property value");
    EXPECT_THROW_MSG(s.ReadProperty("WMode", host.properties[2].value), "EReadError",
                     "Invalid property value");
}

} // namespace
