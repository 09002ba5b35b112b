// The settings of one fuzz run, read from the input's last two bytes. A real
// archive usually ends in a zero comment length, which gives the defaults;
// the fuzzer reaches the other settings by changing those two bytes.
#pragma once

#include "unzip/ZipTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct FuzzOptions {
    TZipSortMode sortMode = ByNone;
    TUZOverwriteMode overwriteMode = Prompt;
    TOEMConvert oemConvert = oemAlways;
    TBlockMode blockMode = bmStandard;
    bool retainAttributes = true;
    bool replaceReadOnly = false;
    bool keepZipOpen = false;
    // Every part of a split set is the input itself (a set of identical parts).
    bool partsAreTheInput = false;
    std::string password;
    int answerBias = 0; // shifts the alternating answers to the message boxes

    static FuzzOptions From(const uint8_t* Data, size_t Size);
};
