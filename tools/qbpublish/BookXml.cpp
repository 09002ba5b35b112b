/*
 * Assembles the XML in one string: a book element carrying the page count, then a page element for
 * each entry in the order given. Text goes through HtmlText, while the numbers need no escaping.
 */
#include "BookXml.h"

#include "WebPlayerPage.h"

std::string BookXml(const std::string& title, int width, int height,
                    const std::vector<BookXmlPage>& pages) {
    // HtmlText's escapes (& < > " ') are XML's too, and it keeps the text valid UTF-8.
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<book title=\"" +
                      HtmlText(title) + "\" pages=\"" + std::to_string(pages.size()) +
                      "\" width=\"" + std::to_string(width) + "\" height=\"" +
                      std::to_string(height) + "\">\n";
    // Numbers start at 1, so pages[0] becomes number="1"; an empty list leaves the book element
    // without children.
    for (size_t i = 0; i < pages.size(); ++i)
        xml += "  <page number=\"" + std::to_string(i + 1) + "\" image=\"" +
               HtmlText(pages[i].image) + "\" thumb=\"" + HtmlText(pages[i].thumb) + "\" title=\"" +
               HtmlText(pages[i].title) + "\"/>\n";
    return xml + "</book>\n";
}
