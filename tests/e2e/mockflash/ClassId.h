// The class id under which the stand-in is registered: the one the player
// asks COM for.
#pragma once

#include <windows.h>

namespace mockflash {

constexpr CLSID kFlashClassId = {
    0xD27CDB6E, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
constexpr char kFlashClassIdText[] = "{D27CDB6E-AE6D-11cf-96B8-444553540000}";

} // namespace mockflash
