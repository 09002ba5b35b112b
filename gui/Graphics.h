// Colours and fonts as a form description stores them.
#pragma once

#include <cstdint>
#include <string>

// A colour: an RGB value (0x00BBGGRR), or a system colour when the top byte is
// 0xFF (the low byte is then the system's colour index).
using TColor = int32_t;
constexpr TColor clSystemColor = int32_t(0xFF000000u);
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;

inline bool IsSystemColor(TColor c) {
    return (uint32_t(c) & 0xFF000000u) == uint32_t(clSystemColor);
}
inline int SystemColorIndex(TColor c) {
    return int(c & 0xFF);
}

// Names of colours and character sets as written in a form description; false
// for an unknown name.
bool IdentToColor(const std::string& ident, TColor& color);
bool IdentToCharset(const std::string& ident, uint8_t& charset);

enum TFontStyle : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
bool IdentToFontStyle(const std::string& ident, uint8_t& style);

struct TFont {
    uint8_t Charset = 1; // DEFAULT_CHARSET
    TColor Color = clWindowText;
    int32_t Height = -11;
    std::string Name = "MS Sans Serif";
    uint8_t Style = 0; // TFontStyle bits
};
