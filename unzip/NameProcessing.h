// How a stored member name becomes the path the reader holds: separators,
// code page, and the split into folder and file name.
#pragma once

#include "unzip/ZipTypes.h"

#include <cstdint>
#include <string>

// The OEM conversion rule of an entry: oemAlways converts, oemNever never,
// oemFlexible unless every bit of 0x0B00 is set in VersionMadeBy.
bool OemRuleConverts(TOEMConvert Mode, uint16_t VersionMadeBy);

// Every '/' becomes '\'; then a UTF-8 name (general purpose bit 11) goes from
// UTF-8 to the system code page, any other from the OEM code page when
// ConvertOem says so.
std::string MemberPath(std::string Raw, bool Utf8, bool ConvertOem);

// Splits at the last '\' or ':'. Directory keeps that character and gets a
// backslash after a colon ("C:name" -> "C:\" + "name"); no separator leaves
// Directory empty.
void SplitMemberPath(const std::string& Path, std::string& Directory, std::string& FileName);
