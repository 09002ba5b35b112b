#include "FuzzOptions.h"

namespace {

// The passwords of the seed archives and the shared fixtures, and none.
const char* const kPasswords[] = {"", "fuzz", "test", "12345678"};

unsigned Bits(unsigned Word, int From, int Count) {
    return (Word >> From) & ((1u << Count) - 1);
}

} // namespace

FuzzOptions FuzzOptions::From(const uint8_t* Data, size_t Size) {
    FuzzOptions o;
    unsigned w = 0;
    if (Size >= 2)
        w = unsigned(Data[Size - 2]) | (unsigned(Data[Size - 1]) << 8);
    // All zero is the default of each field.
    o.sortMode = TZipSortMode((Bits(w, 0, 3) + ByNone) % (ByNone + 1));
    o.overwriteMode = TUZOverwriteMode(Bits(w, 3, 3) % 5);
    o.oemConvert = TOEMConvert(Bits(w, 6, 2) % 3);
    o.retainAttributes = Bits(w, 8, 1) == 0;
    o.replaceReadOnly = Bits(w, 9, 1) != 0;
    o.blockMode = TBlockMode(Bits(w, 10, 1));
    o.partsAreTheInput = Bits(w, 11, 1) != 0;
    o.password = kPasswords[Bits(w, 12, 2)];
    o.answerBias = int(Bits(w, 14, 1));
    o.keepZipOpen = Bits(w, 15, 1) != 0;
    return o;
}
