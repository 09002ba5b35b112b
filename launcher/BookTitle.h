// The name the reader's window gives a book: the title of the book's web
// page (quirebook-web/index.html, which every book published with the web
// player carries, older ones too), else the executable's own name.
#pragma once

#include <string>

// At most this many characters of a title are shown; a longer one is cut
// and ends in an ellipsis.
constexpr size_t kMaxTitleLength = 80;

// The text of the page's first <title> element as a browser reads it:
// character references decoded (to UTF-8), runs of ASCII blanks made one
// space, leading and trailing blanks dropped, control characters dropped.
// Empty when the page has no title element or only blanks in it.
std::string PageTitle(const std::string& html);

// A file name without its folder ('\' or '/') and without its last extension.
std::string ProgramTitle(const std::string& path);

// The page's title when it has one, else the program's; cut to kMaxTitleLength.
std::string BookTitle(const std::string& html, const std::string& programPath);
