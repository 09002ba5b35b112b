// A pattern as the user types it, turned into the reader's own syntax.
#pragma once

#include <string>

// '/' becomes the stored separator '\'; a set in brackets as unzip writes it
// ([abc], [a-z], [!a] or [^a]) becomes the reader's set (<abc>, <a-z>, <!a>);
// the reader's own <...> passes unchanged. A '[' without its ']' stays a set
// that is never closed, which matches nothing, as it does for unzip. Raises
// Exception for a '>' inside brackets, which the reader's sets cannot hold.
std::string ReaderPattern(const std::string& typed);
