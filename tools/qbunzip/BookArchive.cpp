/*
 * The constructor makes the payload copy, if any, and Use later redirects the reader to it; a null
 * FCopy means the archive is read directly.
 */
#include "BookArchive.h"

#include "base/Exception.h"
#include "base/Os.h"
#include "unzip/UnZipper.h"

TBookArchive::TBookArchive(const std::string& archive) {
    if (!Os::FileExists(archive))
        return;
    std::string folder = Os::TempFolder();
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/')
        folder += '\\';
    try {
        FCopy = std::make_unique<TBookPayloadCopy>(archive, folder + "qbunzip-book");
    } catch (const EFOpenError&) {
        return; // the reader reports an archive it cannot open in its own words
    }
    // An inactive copy is dropped here, so Use needs to test only the pointer.
    if (!FCopy->Active())
        FCopy.reset();
}

void TBookArchive::Use(TUnZipper& zip) const {
    if (FCopy)
        zip.SetZipName(FCopy->Path());
}
