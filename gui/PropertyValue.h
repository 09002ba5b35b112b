// Reading typed values out of a form description's property values.
//
// Error policy: every As... function raises EReadError "Invalid property
// value" when the stored value is of another kind or out of range.
#pragma once

#include "base/Exception.h"
#include "gui/FormParser.h"
#include "gui/Graphics.h"

#include <cstdint>
#include <string>

QB_DECLARE_EXCEPTION(EFilerError, EStreamError)
QB_DECLARE_EXCEPTION(EReadError, EFilerError)

int32_t AsInteger(const TPropValue& v); // an integer that fits into 32 signed bits
bool AsBoolean(const TPropValue& v);    // the identifiers True and False
std::string AsString(const TPropValue& v);
std::string AsIdent(const TPropValue& v);
TColor AsColor(const TPropValue& v);      // a colour name or an integer
uint8_t AsCharset(const TPropValue& v);   // a character-set name or an integer 0..255
uint8_t AsFontStyle(const TPropValue& v); // a set of font styles

// Applies one "Font.xxx" property (name without the "Font." part); false when
// the name is not a font property.
bool ReadFontProperty(TFont& font, const std::string& name, const TPropValue& v);
