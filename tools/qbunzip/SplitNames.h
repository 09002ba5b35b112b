// The names qbunzip opens the parts of a split archive under: the reader's
// own naming for the chosen block mode and, where no file of that name
// exists but one named as Info-ZIP zip -s names its parts does (book.z01
// beside book.zip), that one.
#pragma once

#include "unzip/ZipTypes.h"

#include <cstdint>
#include <string>

class TUnZipper;

// What zip -s calls part N of the set whose last part is archive: the
// archive's extension replaced by .z01, .z02, ...; the last part is the archive.
std::string ZipSplitPartName(const std::string& archive, int32_t part, TSplitPartType type);
// Installs the OnFileNameForSplitPart handler; archive is the full name of
// the last part as the user gave it.
void UseSplitPartNames(TUnZipper& zip, const std::string& archive);
