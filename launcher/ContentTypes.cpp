// The table of media types. Browsers refuse to compile WebAssembly streamed
// with another type, and with nosniff they refuse scripts and styles sent as
// anything else, so the table must be exact for those.
#include "launcher/ContentTypes.h"

#include "base/Strings.h"

namespace {

struct TypeEntry {
    const char* extension;
    const char* type;
};

const TypeEntry kTypes[] = {
    {"html", "text/html; charset=utf-8"},
    {"htm", "text/html; charset=utf-8"},
    {"js", "application/javascript"},
    {"mjs", "application/javascript"},
    {"wasm", "application/wasm"},
    {"swf", "application/x-shockwave-flash"},
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},
    {"svg", "image/svg+xml"},
    {"ico", "image/x-icon"},
    {"webp", "image/webp"},
    {"xml", "application/xml"},
    {"json", "application/json"},
    {"css", "text/css"},
    {"mp3", "audio/mpeg"},
    {"wav", "audio/wav"},
    {"ogg", "audio/ogg"},
    {"txt", "text/plain"},
    {"woff", "font/woff"},
    {"woff2", "font/woff2"},
};

// The extension of the last name, without its dot; empty when there is none.
std::string ExtensionOf(const std::string& path) {
    size_t nameStart = path.find_last_of("/\\");
    nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot < nameStart)
        return std::string();
    return path.substr(dot + 1);
}

} // namespace

std::string ContentTypeFor(const std::string& path) {
    std::string extension = LowerCase(ExtensionOf(path));
    for (const TypeEntry& entry : kTypes)
        if (extension == entry.extension)
            return entry.type;
    return "application/octet-stream";
}
