/*
 * Turns JSON text into a tree of JsonValue nodes by recursive descent, and looks up object members
 * in that tree. One read position moves forward through the text, and each parsing method leaves
 * it just behind what it consumed. Objects and arrays call back into the general value method for
 * their contents. Any failure throws, so no partial tree reaches the caller.
 */
#include "MiniJson.h"

namespace {

class Parser {
public:
    explicit Parser(const std::string& text) : FText(text) {}

    // Only white space may follow the one top-level value, so "1 2" fails at the 2.
    JsonValue Document() {
        JsonValue v = Value();
        SkipSpace();
        if (FPos != FText.size())
            Fail("text after the value");
        return v;
    }

private:
    [[noreturn]] void Fail(const char* what) const {
        throw std::runtime_error(std::string("JSON: ") + what + " at offset " +
                                 std::to_string(FPos));
    }
    void SkipSpace() {
        while (FPos < FText.size() && (FText[FPos] == ' ' || FText[FPos] == '\t' ||
                                       FText[FPos] == '\n' || FText[FPos] == '\r'))
            ++FPos;
    }
    // Skips white space and returns the next character without consuming it. The end of the text
    // throws, so callers can use the result without a bounds check.
    char Peek() {
        SkipSpace();
        if (FPos >= FText.size())
            Fail("unexpected end");
        return FText[FPos];
    }
    void Expect(char c) {
        if (Peek() != c)
            Fail("unexpected character");
        ++FPos;
    }

    // The first character picks the kind. Anything but an object, array or string is read as a
    // bare literal up to a delimiter, which stays unread for the caller: "12," gives "12" and
    // leaves the comma.
    JsonValue Value() {
        char c = Peek();
        if (c == '{')
            return ObjectValue();
        if (c == '[')
            return ArrayValue();
        JsonValue v;
        if (c == '"') {
            v.kind = JsonValue::String;
            v.text = StringText();
            return v;
        }
        size_t start = FPos;
        while (FPos < FText.size() &&
               std::string(",]} \t\r\n").find(FText[FPos]) == std::string::npos)
            ++FPos;
        v.text = FText.substr(start, FPos - start);
        // A number is recognised by its first character alone, and its text is not converted.
        if (v.text == "null")
            v.kind = JsonValue::Null;
        else if (v.text == "true" || v.text == "false")
            v.kind = JsonValue::Bool;
        else if (!v.text.empty() && (v.text[0] == '-' || (v.text[0] >= '0' && v.text[0] <= '9')))
            v.kind = JsonValue::Number;
        else
            Fail("unknown literal");
        return v;
    }

    JsonValue ObjectValue() {
        JsonValue v;
        v.kind = JsonValue::Object;
        Expect('{');
        // The empty object is handled before the loop, which requires a member name on each pass;
        // a comma before the closing brace therefore fails.
        if (Peek() == '}') {
            ++FPos;
            return v;
        }
        for (;;) {
            if (Peek() != '"')
                Fail("member name expected");
            std::string key = StringText();
            Expect(':');
            // Duplicate names are all kept, in the order of the text.
            v.members.emplace_back(key, Value());
            if (Peek() == '}') {
                ++FPos;
                return v;
            }
            Expect(',');
        }
    }

    JsonValue ArrayValue() {
        JsonValue v;
        v.kind = JsonValue::Array;
        Expect('[');
        if (Peek() == ']') {
            ++FPos;
            return v;
        }
        for (;;) {
            // In "[1,]" this call meets the bracket, gets an empty literal and fails.
            v.items.push_back(Value());
            if (Peek() == ']') {
                ++FPos;
                return v;
            }
            Expect(',');
        }
    }

    std::string StringText() {
        Expect('"');
        std::string out;
        // Reads the text directly instead of through Peek, which would drop the spaces inside the
        // string.
        while (FPos < FText.size() && FText[FPos] != '"') {
            char c = FText[FPos++];
            if (c != '\\') {
                out += c;
                continue;
            }
            if (FPos >= FText.size())
                Fail("unfinished escape");
            char e = FText[FPos++];
            switch (e) {
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u':
                AppendUtf8(out, CodePoint());
                break;
            default:
                out += e;
                break; // \" \\ \/
            }
        }
        // The loop also ends when the text does; this then throws for the missing quote.
        Expect('"');
        return out;
    }

    unsigned Hex4() {
        if (FPos + 4 > FText.size())
            Fail("short \\u escape");
        unsigned v = 0;
        for (int i = 0; i < 4; ++i) {
            char h = FText[FPos++];
            v = v * 16 + unsigned(h >= 'a' ? h - 'a' + 10 : h >= 'A' ? h - 'A' + 10 : h - '0');
        }
        return v;
    }
    // A \u escape, joined with its low surrogate when it is a high one.
    unsigned CodePoint() {
        unsigned cp = Hex4();
        // FPos may equal the text's size here; compare then finds no match, and the unit is
        // returned alone.
        if (cp >= 0xD800 && cp < 0xDC00 && FText.compare(FPos, 2, "\\u") == 0) {
            FPos += 2;
            // Each surrogate carries 10 bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (Hex4() - 0xDC00);
        }
        return cp;
    }
    // The lead byte holds the top bits and each following byte six more: 0xE9 becomes C3 A9.
    static void AppendUtf8(std::string& out, unsigned cp) {
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }

    // A reference, so the text must outlive the parser.
    const std::string& FText;
    size_t FPos = 0;
};

} // namespace

// Returns the first match among duplicates. The pointer refers into members and is invalid once
// that vector changes or is destroyed.
const JsonValue* JsonValue::Find(const std::string& key) const {
    for (const auto& m : members)
        if (m.first == key)
            return &m.second;
    return nullptr;
}

std::string JsonValue::Text(const std::string& key, const std::string& fallback) const {
    const JsonValue* v = Find(key);
    return v && v->kind == String ? v->text : fallback;
}

JsonValue ParseJson(const std::string& text) {
    return Parser(text).Document();
}
