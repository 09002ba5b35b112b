// The media type a book's file is served with, chosen by its extension.
#pragma once

#include <string>

// Case-insensitive by the extension after the last '.' of the last name in
// path ('/' or '\' separators); application/octet-stream when unknown.
std::string ContentTypeFor(const std::string& path);
