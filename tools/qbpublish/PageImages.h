// qbpublish --pages: the page images of a folder, in the order a person
// reads their names ("page2" before "page10").
#pragma once

#include "BookFiles.h"
#include "ImageCodec.h"

#include <string>
#include <vector>

// Names compared as a person reads them: runs of digits by their value,
// the rest without regard to letter case; names that are still equal
// (page01, page1) by their bytes, so the order is total.
int NaturalCompare(const std::string& a, const std::string& b);

// A page image's name: *.png, *.jpg, *.jpeg or *.gif in any letter case.
bool IsPageImageName(const std::string& name);

struct PageImage {
    std::string path;     // where it is ('\' separators, which both backends take)
    std::string fileName; // its name in the folder
    ImageFormat format = ImageFormat::png;
    uint32_t dosDateTime = 0;
    uint32_t attributes = 0; // as stored (StoredAttributes)
};

// The files of the folder (not its subfolders) named *.png, *.jpg, *.jpeg or
// *.gif in any letter case, in natural order. Other files, folders and
// links are left out with one note. Raises EPublishError when the folder
// does not exist, holds no page image, or a page image's first bytes are
// not those of PNG, JPEG or GIF.
std::vector<PageImage> CollectPageImages(const std::string& folder, const WarningSink& warn);
