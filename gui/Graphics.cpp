/*
 * Translates identifiers from a form description into colours, character sets and font style bits.
 * Each public function searches its own table through the shared Lookup, so a new name needs only
 * a new row.
 */
#include "gui/Graphics.h"

#include "base/Strings.h"

namespace {

template <typename T> struct NamedValue {
    const char* name;
    T value;
};

// N is deduced from the table, so no count has to be kept. Without a match, out is left unchanged
// and must not be read.
template <typename T, size_t N>
bool Lookup(const NamedValue<T> (&table)[N], const std::string& ident, T& out) {
    for (const NamedValue<T>& entry : table)
        if (CompareText(ident, entry.name) == 0) {
            out = entry.value;
            return true;
        }
    return false;
}

const NamedValue<TColor> kColors[] = {
    {"clBtnFace", clBtnFace}, {"clWindow", clWindow}, {"clWindowText", clWindowText},
    {"clBlack", clBlack},     {"clWhite", clWhite},
};

const NamedValue<uint8_t> kCharsets[] = {
    {"ANSI_CHARSET", 0},
    {"DEFAULT_CHARSET", 1},
    {"SYMBOL_CHARSET", 2},
    {"OEM_CHARSET", 255},
};

// Each value is a single bit, which lets a set of styles be combined with OR.
const NamedValue<uint8_t> kFontStyles[] = {
    {"fsBold", fsBold},
    {"fsItalic", fsItalic},
    {"fsUnderline", fsUnderline},
    {"fsStrikeOut", fsStrikeOut},
};

} // namespace

bool IdentToColor(const std::string& ident, TColor& color) {
    return Lookup(kColors, ident, color);
}

bool IdentToCharset(const std::string& ident, uint8_t& charset) {
    return Lookup(kCharsets, ident, charset);
}

bool IdentToFontStyle(const std::string& ident, uint8_t& style) {
    return Lookup(kFontStyles, ident, style);
}
