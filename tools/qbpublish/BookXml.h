// content/book.xml of a book made from page images: the title, the book's
// size in pixels and, for every page, its image, its thumbnail (both
// relative to content/) and its title. The page-turning movie reads it.
#pragma once

#include <string>
#include <vector>

struct BookXmlPage {
    std::string image; // "pages/page01.png"
    std::string thumb; // "thumbs/thumb01.png"
    std::string title; // "Page 1"
};

// UTF-8, one element a line, attribute values escaped.
std::string BookXml(const std::string& title, int width, int height,
                    const std::vector<BookXmlPage>& pages);
