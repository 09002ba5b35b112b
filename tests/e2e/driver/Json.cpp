/*
 * Builds JSON text by appending strings and writes it out a line at a time. JsonObject's
 * constructor opens the brace with the event name and time, the field methods all end in Raw, and
 * Done returns a copy with the closing brace. As the body never starts empty, Raw can put its
 * comma first without a check. Wide text is converted by Utf8 and then takes the byte form of
 * Quote, so escaping lives in one place.
 */
#include "driver/Json.h"

#include <cstdio>

namespace driver {

std::string Utf8(const std::wstring& text) {
    // The conversion call rejects a length of zero, so empty text is answered here.
    if (text.empty())
        return std::string();
    int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr,
                                nullptr);
    std::string out(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), &out[0], n, nullptr, nullptr);
    return out;
}

std::string Quote(const std::string& utf8) {
    std::string out = "\"";
    for (unsigned char c : utf8) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += char(c);
            }
        }
    }
    return out + "\"";
}

std::string Quote(const std::wstring& text) {
    return Quote(Utf8(text));
}

std::string RectJson(const RECT& r) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "[%ld, %ld, %ld, %ld]", r.left, r.top, r.right, r.bottom);
    return buf;
}

unsigned long long NowMs() {
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    ULARGE_INTEGER t;
    t.LowPart = ft.dwLowDateTime;
    t.HighPart = ft.dwHighDateTime;
    // FILETIME counts steps of 100 ns, and 10,000 of them make a millisecond.
    return t.QuadPart / 10000;
}

JsonObject::JsonObject(const char* event) {
    body_ = "{\"event\": " + Quote(std::string(event)) + ", \"t\": " + std::to_string(NowMs());
}

JsonObject& JsonObject::Text(const char* key, const std::wstring& value) {
    return Raw(key, Quote(value));
}

JsonObject& JsonObject::Text(const char* key, const std::string& ascii) {
    return Raw(key, Quote(ascii));
}

JsonObject& JsonObject::Number(const char* key, long long value) {
    return Raw(key, std::to_string(value));
}

JsonObject& JsonObject::Flag(const char* key, bool value) {
    return Raw(key, value ? "true" : "false");
}

// The value goes in unquoted and unchecked, so it must already be finished JSON, such as a number,
// an array or another object's Done().
JsonObject& JsonObject::Raw(const char* key, const std::string& json) {
    body_ += ", " + Quote(std::string(key)) + ": " + json;
    return *this;
}

std::string JsonArray(const std::vector<std::string>& items) {
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i)
        out += (i ? ", " : "") + items[i];
    return out + "]";
}

void Emit(const std::string& line) {
    std::string text = line + "\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), DWORD(text.size()), &written, nullptr);
}

} // namespace driver
