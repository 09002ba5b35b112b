// A small JSON reader for the fixture catalogues the tests read at run time.
// Numbers are kept as their text; \u escapes become UTF-8.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

struct JsonValue {
    enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
    std::string text;             // String: the decoded string; Number and Bool: as written
    std::vector<JsonValue> items; // Array
    std::vector<std::pair<std::string, JsonValue>> members; // Object, in order

    // The member named key of an object; nullptr when missing or not an object.
    const JsonValue* Find(const std::string& key) const;
    // The string member named key, or fallback when it is missing or no string.
    std::string Text(const std::string& key, const std::string& fallback = "") const;
};

// Raises std::runtime_error with the offset of the first malformed character.
JsonValue ParseJson(const std::string& text);
