/*
 * Gives checked access to the sorted entries and resets the archive's state.
 */
#include "unzip/Archive.h"

#include "base/Exception.h"
#include "base/Format.h"

TZipHeaderInfo& TArchive::At(int32_t Index) const {
    // Without a catalogue Count() is 0, so this raises before a null SortedView is used.
    CheckIndex(Index);
    return *SortedView->Entry(Index);
}

void TArchive::CheckIndex(int32_t Index) const {
    if (Index < 0 || Index >= Count())
        throw EListError(Format("Index %d is out of range", {Index}));
}

void TArchive::FreeCatalogue() {
    // The views go before the catalogue that owns the entries.
    SeparateView.reset();
    SortedView = nullptr;
    Catalogue.reset();
}

void TArchive::Forget() {
    Stream.reset();
    FreeCatalogue();
    EndCentral.Reset();
    Rebuilt = false;
    Date = 0;
    Window = TArchiveWindow();
}
