// One JSON object per output line, built field by field.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace driver {

std::string Utf8(const std::wstring& text);
std::string Quote(const std::wstring& text); // a JSON string literal
std::string Quote(const std::string& ascii);
std::string RectJson(const RECT& r); // [left, top, right, bottom]
unsigned long long NowMs();          // ms since 1601, system clock

class JsonObject {
public:
    explicit JsonObject(const char* event); // starts with "event" and "t"
    JsonObject& Text(const char* key, const std::wstring& value);
    JsonObject& Text(const char* key, const std::string& ascii);
    JsonObject& Number(const char* key, long long value);
    JsonObject& Flag(const char* key, bool value);
    JsonObject& Raw(const char* key, const std::string& json);
    std::string Done() const { return body_ + "}"; }

private:
    std::string body_;
};

std::string JsonArray(const std::vector<std::string>& items);

// Writes one line to standard output at once and flushes it, so that the
// harness sees every event as it happens.
void Emit(const std::string& line);

} // namespace driver
