// The text form description: value kinds, nesting, the errors with their line
// numbers, and the player's own form description with every stored property
// in stored order.
#include "TestSupport.h"

#include "gui/FormParser.h"
#include "gui/PropertyValue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs ParseFormText on small texts and on the player's own form description, and compares the
// resulting tree of objects, properties and line numbers. Single values are fetched with Value and
// converted by the As... functions, which refuse a wrong kind with EReadError, while faults in the
// text itself come out of the parser as EParserError. For the full description, Written turns each
// parsed value back into text and ExpectStored compares the whole list in order.
const char kMainFrmText[] =
#include "launcher/MainFrmText.inc"
    ;

// Returns the first property of that name, compared with case, as a reference into obj, so the
// object must outlive the use. A missing name throws, which fails the calling test with the name
// in the message.
const TPropValue& Value(const TFormObject& obj, const std::string& name) {
    for (const TFormProperty& p : obj.properties)
        if (p.name == name)
            return p.value;
    throw Exception("no property " + name);
}

TEST(ParseFormText, ValueKinds) {
    // One property for each way of writing a value; the checks below follow the same order.
    TFormObject root = ParseFormText("object Form1: TForm1\n"
                                     "  Left = 194\n"
                                     "  Delta = -11\n"
                                     "  Plus = +7\n"
                                     "  Mask = $00FF\n"
                                     "  Caption = 'Quirebook'\n"
                                     "  Quote = 'it''s'\n"
                                     "  Codes = 'a'#13#10'b'\n"
                                     "  Long = 'first ' +\n"
                                     "    'second'\n"
                                     "  Empty = ''\n"
                                     "  Color = clBtnFace\n"
                                     "  Font.Style = [fsBold, fsItalic]\n"
                                     "  None = []\n"
                                     "end\n");
    EXPECT_EQ("Form1", root.name);
    EXPECT_EQ("TForm1", root.className);
    EXPECT_EQ(194, AsInteger(Value(root, "Left")));
    EXPECT_EQ(-11, AsInteger(Value(root, "Delta")));
    EXPECT_EQ(7, AsInteger(Value(root, "Plus")));
    // The dollar sign marks hexadecimal digits: $00FF is 255.
    EXPECT_EQ(255, AsInteger(Value(root, "Mask")));
    EXPECT_EQ("Quirebook", AsString(Value(root, "Caption")));
    // Inside quotes, two quotes in a row stand for one.
    EXPECT_EQ("it's", AsString(Value(root, "Quote")));
    // Character codes join the quoted pieces beside them without a plus sign: 'a', 13, 10 and 'b'
    // give four characters.
    EXPECT_EQ("a\r\nb", AsString(Value(root, "Codes")));
    // The plus sign carries a string over the line end, and the pieces meet with nothing added;
    // the space comes from the first piece.
    EXPECT_EQ("first second", AsString(Value(root, "Long")));
    EXPECT_EQ("", AsString(Value(root, "Empty")));
    EXPECT_EQ("clBtnFace", AsIdent(Value(root, "Color")));
    // The dotted name stays one flat property name; no object called Font is made.
    EXPECT_EQ((std::vector<std::string>{"fsBold", "fsItalic"}), Value(root, "Font.Style").items);
    // The kind is checked too, because an empty item list alone would not show that [] was read as
    // a set.
    EXPECT_EQ(TPropValue::vkSet, Value(root, "None").kind);
    EXPECT_TRUE(Value(root, "None").items.empty());
}

TEST(ParseFormText, NestingOrderAndLines) {
    // The mixed spellings OBJECT, object, End and end show that keywords are matched without
    // regard to case. The text also ends without a line break after its last word.
    TFormObject root = ParseFormText("OBJECT A: TA\n"
                                     "  object B: TB\n"
                                     "    X = 1\n"
                                     "  End\n"
                                     "  Y = 2\n"
                                     "  object TC\n"
                                     "  end\n"
                                     "end");
    ASSERT_EQ(2u, root.children.size());
    EXPECT_EQ("B", root.children[0].name);
    EXPECT_EQ(2, root.children[0].line);
    EXPECT_EQ(3, root.children[0].properties[0].line);
    // With no colon, the single word after object is the class, and the name stays empty.
    EXPECT_EQ("", root.children[1].name);
    EXPECT_EQ("TC", root.children[1].className);
    // Y stands between two child objects and still belongs to A, while X went to B alone.
    ASSERT_EQ(1u, root.properties.size());
    EXPECT_EQ("Y", root.properties[0].name);
}

TEST(ParseFormText, ErrorsCarryTheLine) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"", "Form description, line 1: 'object' expected"},
        {"object A: TA\n  X = 1\n", "Form description, line 3: 'end' expected"},
        {"object A: TA\nend\nobject B: TB\nend\n",
         "Form description, line 3: Text after the last 'end'"},
        {"object A: TA\n  X 1\nend", "Form description, line 2: '=' expected"},
        {"object A: TA\n  X = 'open\nend", "Form description, line 2: Unterminated string"},
        {"object A: TA\n  X = 12ab\nend", "Form description, line 2: Invalid number"},
        {"object A: TA\n  X = 1.5\nend", "Form description, line 2: Invalid number"},
        {"object A: TA\n  X = (1 2)\nend", "Form description, line 2: Property value expected"},
        {"object A: TA\n  X = {00}\nend", "Form description, line 2: Property value expected"},
        {"object A: TA\n  X = #300\nend", "Form description, line 2: Invalid character code"},
        {"object A: TA\n  X = [a b]\nend", "Form description, line 2: ',' expected"},
        {"object A: TA\n  X = 'a' +\n  1\nend", "Form description, line 3: String expected"},
        {"object A: 12\nend", "Form description, line 1: Class name expected"},
        {"object A: TA\n  X = $\nend", "Form description, line 2: Invalid number"},
        {"object A: TA\n  X = 1234567890123456789\nend",
         "Form description, line 2: Invalid number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_THROW_MSG(ParseFormText(c.text), "EParserError", c.message);
    }
}

TEST(PropertyValue, WrongKindsAreInvalidPropertyValues) {
    // The text itself parses without error; the refusals come from the conversions. Maybe is an
    // identifier but no boolean, and 4294967296 is 2 to the power of 32, one more than 32 bits can
    // hold.
    TFormObject root = ParseFormText("object A: TA\n I = 1\n S = 's'\n B = Maybe\n"
                                     " Big = 4294967296\n Set = [fsBold, fsWide]\nend");
    EXPECT_THROW_MSG(AsString(Value(root, "I")), "EReadError", "Invalid property value");
    EXPECT_THROW_MSG(AsInteger(Value(root, "S")), "EReadError", "Invalid property value");
    EXPECT_THROW_MSG(AsBoolean(Value(root, "B")), "EReadError", "Invalid property value");
    EXPECT_THROW_MSG(AsInteger(Value(root, "Big")), "EReadError", "Invalid property value");
    // One unknown member is enough to refuse the whole set, although fsBold beside it is a known
    // style.
    EXPECT_THROW_MSG(AsFontStyle(Value(root, "Set")), "EReadError", "Invalid property value");
    EXPECT_THROW_MSG(AsColor(Value(root, "S")), "EReadError", "Invalid property value");
}

// The stored properties of one object: name and value as written.
struct Stored {
    std::string name;
    std::string value;
};

// Gives a value back in the notation of the form text, so that one string comparison covers kind
// and content. The quotes keep the string 'Window' apart from an identifier Window. Quotes inside
// a string are not doubled again, and numbers come out in decimal, so $00FF would read 255.
std::string Written(const TPropValue& v) {
    switch (v.kind) {
    case TPropValue::vkInteger:
        return std::to_string(v.integer);
    case TPropValue::vkString:
        return "'" + v.text + "'";
    case TPropValue::vkIdent:
        return v.text;
    case TPropValue::vkSet: {
        std::string s = "[";
        // The separator goes before each item but the first, so two items give [fsBold, fsItalic]
        // and none gives [].
        for (size_t i = 0; i < v.items.size(); ++i)
            s += (i ? ", " : "") + v.items[i];
        return s + "]";
    }
    }
    // Reached only if kind is none of the four; it matches no expected value.
    return "?";
}

// Compares names and values position by position, so a swapped pair fails as surely as a wrong
// value. The count is asserted first because the loop indexes both lists; a failed assertion
// leaves only this function, and the calling test goes on.
void ExpectStored(const TFormObject& obj, const std::vector<Stored>& expected) {
    ASSERT_EQ(expected.size(), obj.properties.size()) << obj.name;
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(obj.name + "." + expected[i].name);
        EXPECT_EQ(expected[i].name, obj.properties[i].name);
        EXPECT_EQ(expected[i].value, Written(obj.properties[i].value));
    }
}

TEST(MainFormDescription, EveryStoredPropertyInStoredOrder) {
    TFormObject form = ParseFormText(kMainFrmText);
    EXPECT_EQ("MainForm", form.name);
    EXPECT_EQ("TMainForm", form.className);
    // Values without inner quotes are numbers, identifiers or sets: False and clBtnFace are still
    // plain identifiers here, as the parser gives them no meaning.
    ExpectStored(form, {{"Left", "194"},
                        {"Top", "168"},
                        {"Width", "696"},
                        {"Height", "480"},
                        {"Caption", "'Quirebook'"},
                        {"Color", "clBtnFace"},
                        {"Font.Charset", "DEFAULT_CHARSET"},
                        {"Font.Color", "clWindowText"},
                        {"Font.Height", "-11"},
                        {"Font.Name", "'MS Sans Serif'"},
                        {"Font.Style", "[]"},
                        {"OldCreateOrder", "False"},
                        {"OnClose", "FormClose"},
                        {"OnCreate", "FormCreate"},
                        {"OnResize", "FormResize"},
                        {"OnShow", "FormShow"},
                        {"PixelsPerInch", "96"},
                        {"TextHeight", "13"}});
    // Asserted, not just expected, because the next line indexes the list.
    ASSERT_EQ(1u, form.children.size());
    const TFormObject& panel = form.children[0];
    EXPECT_EQ("Panel1", panel.name);
    EXPECT_EQ("TPanel", panel.className);
    ExpectStored(panel, {{"Left", "0"},
                         {"Top", "0"},
                         {"Width", "688"},
                         {"Height", "453"},
                         {"Align", "alClient"},
                         {"BevelOuter", "bvNone"},
                         {"TabOrder", "0"}});
    ASSERT_EQ(1u, panel.children.size());
    const TFormObject& host = panel.children[0];
    EXPECT_EQ("FlashHost1", host.name);
    EXPECT_EQ("TFlashHost", host.className);
    EXPECT_TRUE(host.children.empty());
    // The first five belong to the control's placement and the rest to the player. AllowFullscreen
    // keeps the spelling of the form text here.
    ExpectStored(host, {{"Left", "144"},
                        {"Top", "120"},
                        {"Width", "401"},
                        {"Height", "217"},
                        {"TabOrder", "0"},
                        {"FrameNum", "-1"},
                        {"Playing", "False"},
                        {"Quality", "1"},
                        {"ScaleMode", "0"},
                        {"AlignMode", "0"},
                        {"BackgroundColor", "-1"},
                        {"Loop", "True"},
                        {"WMode", "'Window'"},
                        {"Menu", "True"},
                        {"Scale", "'ShowAll'"},
                        {"DeviceFont", "False"},
                        {"EmbedMovie", "False"},
                        {"Quality2", "'High'"},
                        {"AllowFullscreen", "False"}});
}

} // namespace
