/*
 * Checks a parsed value's kind and range and converts it to the type a property needs. All
 * failures end in Invalid, so the caller sees one kind of error whatever the cause.
 */
#include "gui/PropertyValue.h"

#include "base/Strings.h"

namespace {

// Being noreturn, it can end a function that returns a value without a return statement after it.
[[noreturn]] void Invalid() {
    throw EReadError("Invalid property value");
}

} // namespace

int32_t AsInteger(const TPropValue& v) {
    // Compared while still 64 bits wide: 2147483648 is refused instead of wrapping to a negative
    // number.
    if (v.kind != TPropValue::vkInteger || v.integer < INT32_MIN || v.integer > INT32_MAX)
        Invalid();
    return int32_t(v.integer);
}

bool AsBoolean(const TPropValue& v) {
    if (v.kind == TPropValue::vkIdent) {
        if (CompareText(v.text, "True") == 0)
            return true;
        if (CompareText(v.text, "False") == 0)
            return false;
    }
    Invalid();
}

std::string AsString(const TPropValue& v) {
    if (v.kind != TPropValue::vkString)
        Invalid();
    return v.text;
}

std::string AsIdent(const TPropValue& v) {
    if (v.kind != TPropValue::vkIdent)
        Invalid();
    return v.text;
}

// An unknown name is refused. A system colour may come as a number: -16777201 is 0xFF00000F, the
// same as clBtnFace.
TColor AsColor(const TPropValue& v) {
    TColor c;
    if (v.kind == TPropValue::vkIdent && IdentToColor(v.text, c))
        return c;
    if (v.kind == TPropValue::vkInteger)
        return AsInteger(v);
    Invalid();
}

uint8_t AsCharset(const TPropValue& v) {
    uint8_t c;
    if (v.kind == TPropValue::vkIdent && IdentToCharset(v.text, c))
        return c;
    // Checked before narrowing, which would turn 256 into 0.
    if (v.kind == TPropValue::vkInteger && v.integer >= 0 && v.integer <= 255)
        return uint8_t(v.integer);
    Invalid();
}

uint8_t AsFontStyle(const TPropValue& v) {
    if (v.kind != TPropValue::vkSet)
        Invalid();
    // An empty set gives 0 and a repeated member changes nothing; [fsBold, fsItalic] gives 1 | 2 =
    // 3.
    uint8_t bits = 0, one;
    for (const std::string& item : v.items) {
        if (!IdentToFontStyle(item, one))
            Invalid();
        bits |= one;
    }
    return bits;
}

// Only an unknown name gives false; a known name with an unsuitable value raises EReadError and
// leaves the font unchanged.
bool ReadFontProperty(TFont& font, const std::string& name, const TPropValue& v) {
    if (CompareText(name, "Charset") == 0)
        font.Charset = AsCharset(v);
    else if (CompareText(name, "Color") == 0)
        font.Color = AsColor(v);
    else if (CompareText(name, "Height") == 0)
        font.Height = AsInteger(v);
    else if (CompareText(name, "Name") == 0)
        font.Name = AsString(v);
    else if (CompareText(name, "Style") == 0)
        font.Style = AsFontStyle(v);
    else
        return false;
    return true;
}
