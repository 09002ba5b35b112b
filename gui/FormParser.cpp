/*
 * Parses the text of a form description into a tree of objects by recursive descent. ReadObject
 * handles one object up to its 'end' and calls itself for nested ones, while ReadValue picks the
 * reader for a property's value from its first character. All of them share one position and line
 * count, and any mistake raises EParserError with the current line.
 */
#include "gui/FormParser.h"

#include "base/Format.h"
#include "base/Strings.h"

#include <cstdlib>

namespace {

bool IsIdentStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsIdentChar(char c) {
    return IsIdentStart(c) || (c >= '0' && c <= '9');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsHexDigit(char c) {
    return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
// Expects a character that IsHexDigit accepts. Setting bit 0x20 turns upper case into lower: 'F'
// becomes 'f', which gives 15.
int HexValue(char c) {
    if (IsDigit(c))
        return c - '0';
    return (c | 0x20) - 'a' + 10;
}

// A cursor over the text that knows its line and skips blanks.
class TFormTextReader {
public:
    explicit TFormTextReader(const std::string& text) : FText(text) {}

    TFormObject ReadObject();
    void ExpectEnd();

private:
    [[noreturn]] void Fail(const std::string& what) const {
        throw EParserError(Format("Form description, line %d: %s", {FLine, what}));
    }
    // The '\0' at the end is no digit, letter or punctuation, so the scanning loops stop there
    // without a check of their own.
    char Peek() const { return FPos < FText.size() ? FText[FPos] : '\0'; }
    bool AtEnd() const { return FPos >= FText.size(); }
    void SkipBlanks();
    std::string ReadIdent(const char* what);
    std::string ReadDottedName();
    void Expect(char c);
    bool IsKeyword(const char* word);

    TPropValue ReadValue();
    TPropValue ReadNumber();
    TPropValue ReadString();
    TPropValue ReadSet();
    void ReadStringPiece(std::string& out);
    void ReadCharCode(std::string& out);

    // Only a reference: the text must outlive the reader.
    const std::string& FText;
    size_t FPos = 0;
    int FLine = 1;
};

void TFormTextReader::SkipBlanks() {
    // A zero byte counts as a blank, so AtEnd, not Peek, has to end this loop. Line breaks are
    // counted only here, which suffices because strings may not contain them.
    while (!AtEnd() && static_cast<unsigned char>(Peek()) <= 32) {
        if (Peek() == '\n')
            ++FLine;
        ++FPos;
    }
}

std::string TFormTextReader::ReadIdent(const char* what) {
    SkipBlanks();
    if (!IsIdentStart(Peek()))
        Fail(Format("%s expected", {what}));
    size_t start = FPos;
    while (IsIdentChar(Peek()))
        ++FPos;
    return FText.substr(start, FPos - start);
}

// A dot must follow the name directly, but blanks after the dot are skipped: "Font. Size" reads as
// "Font.Size".
std::string TFormTextReader::ReadDottedName() {
    std::string name = ReadIdent("Property name");
    while (Peek() == '.') {
        ++FPos;
        name += '.' + ReadIdent("Property name");
    }
    return name;
}

void TFormTextReader::Expect(char c) {
    SkipBlanks();
    if (Peek() != c)
        Fail(Format("'%s' expected", {std::string(1, c)}));
    ++FPos;
}

// True when the next word is the keyword (any letter case); the word is consumed.
bool TFormTextReader::IsKeyword(const char* word) {
    // Blanks stay consumed even when the answer is false.
    SkipBlanks();
    size_t n = std::char_traits<char>::length(word);
    if (FText.size() - FPos < n || CompareText(FText.substr(FPos, n), word) != 0)
        return false;
    // The word must end here, so that "EndColor" is not taken for "end".
    if (FPos + n < FText.size() && IsIdentChar(FText[FPos + n]))
        return false;
    FPos += n;
    return true;
}

TFormObject TFormTextReader::ReadObject() {
    SkipBlanks();
    TFormObject obj;
    obj.line = FLine;
    if (!IsKeyword("object"))
        Fail("'object' expected");
    std::string first = ReadIdent("Object name");
    SkipBlanks();
    // With a colon the first word is the object's name; without one it is the class, and the name
    // stays unset.
    if (Peek() == ':') {
        ++FPos;
        obj.name = first;
        obj.className = ReadIdent("Class name");
    } else {
        obj.className = first;
    }
    for (;;) {
        SkipBlanks();
        if (AtEnd())
            Fail("'end' expected");
        // Keywords are tried before property names, so no property can be called "end" or
        // "object".
        if (IsKeyword("end"))
            return obj;
        size_t save = FPos;
        int saveLine = FLine;
        if (IsKeyword("object")) {
            // The nested ReadObject expects to read the word 'object' itself, so the cursor goes
            // back in front of it.
            FPos = save;
            FLine = saveLine;
            obj.children.push_back(ReadObject());
            continue;
        }
        TFormProperty prop;
        prop.line = FLine;
        prop.name = ReadDottedName();
        Expect('=');
        prop.value = ReadValue();
        obj.properties.push_back(std::move(prop));
    }
}

void TFormTextReader::ExpectEnd() {
    SkipBlanks();
    if (!AtEnd())
        Fail("Text after the last 'end'");
}

TPropValue TFormTextReader::ReadValue() {
    SkipBlanks();
    char c = Peek();
    if (c == '-' || c == '+' || c == '$' || IsDigit(c))
        return ReadNumber();
    if (c == '\'' || c == '#')
        return ReadString();
    if (c == '[')
        return ReadSet();
    if (IsIdentStart(c)) {
        TPropValue v;
        v.kind = TPropValue::vkIdent;
        v.text = ReadDottedName();
        return v;
    }
    // Lists "( )", binary data "{ }" and collections "< >" have no use here.
    Fail("Property value expected");
}

// Reads an optional sign, then decimal digits or '$' and hexadecimal ones: "-$10" gives -16. The
// kind stays at the default of TPropValue.
TPropValue TFormTextReader::ReadNumber() {
    TPropValue v;
    bool negative = false;
    if (Peek() == '-' || Peek() == '+')
        negative = FText[FPos++] == '-';
    bool hex = Peek() == '$';
    if (hex)
        ++FPos;
    size_t start = FPos;
    while (hex ? IsHexDigit(Peek()) : IsDigit(Peek()))
        ++FPos;
    // Leading zeros count towards the limit. A letter or dot straight after the digits is refused,
    // so "12px" and "1.5" fail instead of being read in part.
    size_t digits = FPos - start;
    // Sixteen hex or eighteen decimal digits always fit into 64 bits.
    if (digits == 0 || digits > (hex ? 16u : 18u) || IsIdentChar(Peek()) || Peek() == '.')
        Fail("Invalid number");
    uint64_t value = 0;
    for (size_t i = start; i < FPos; ++i)
        value =
            hex ? value * 16 + uint64_t(HexValue(FText[i])) : value * 10 + uint64_t(FText[i] - '0');
    v.integer = negative ? -int64_t(value) : int64_t(value);
    return v;
}

// Appends one quoted piece to out. A doubled quotation mark stands for one: 'It''s' gives It's,
// since the second mark is seen by Peek and consumed.
void TFormTextReader::ReadStringPiece(std::string& out) {
    ++FPos; // the opening quotation mark
    for (;;) {
        if (AtEnd() || Peek() == '\n' || Peek() == '\r')
            Fail("Unterminated string");
        char c = FText[FPos++];
        if (c != '\'') {
            out += c;
            continue;
        }
        if (Peek() != '\'')
            return;
        out += '\'';
        ++FPos;
    }
}

void TFormTextReader::ReadCharCode(std::string& out) {
    ++FPos; // '#'
    size_t start = FPos;
    while (IsDigit(Peek()))
        ++FPos;
    // A code above 255 does not fit into an 8-bit string.
    if (FPos == start || FPos - start > 3 ||
        std::atoi(FText.substr(start, FPos - start).c_str()) > 255)
        Fail("Invalid character code");
    out += char(std::atoi(FText.substr(start, FPos - start).c_str()));
}

// Joins adjacent quoted pieces and character codes into one value: 'A'#13#10'B' gives four bytes.
// Blanks between pieces are allowed, with or without a '+'.
TPropValue TFormTextReader::ReadString() {
    TPropValue v;
    v.kind = TPropValue::vkString;
    for (;;) {
        if (Peek() == '\'')
            ReadStringPiece(v.text);
        else if (Peek() == '#')
            ReadCharCode(v.text);
        else
            break;
        size_t save = FPos;
        int saveLine = FLine;
        SkipBlanks();
        if (Peek() == '+') { // a long string goes on after the line break
            ++FPos;
            SkipBlanks();
            if (Peek() != '\'' && Peek() != '#')
                Fail("String expected");
        } else if (Peek() != '\'' && Peek() != '#') {
            // No further piece follows, so the blanks are given back. Position and line must
            // return together, or the next SkipBlanks would count the same line breaks twice.
            FPos = save;
            FLine = saveLine;
        }
    }
    return v;
}

// An empty "[]" gives no items. After a comma another member is required, so "[a,]" fails.
TPropValue TFormTextReader::ReadSet() {
    TPropValue v;
    v.kind = TPropValue::vkSet;
    ++FPos; // '['
    SkipBlanks();
    if (Peek() == ']') {
        ++FPos;
        return v;
    }
    for (;;) {
        v.items.push_back(ReadIdent("Set member"));
        SkipBlanks();
        if (Peek() == ']') {
            ++FPos;
            return v;
        }
        Expect(',');
    }
}

} // namespace

TFormObject ParseFormText(const std::string& text) {
    TFormTextReader reader(text);
    TFormObject root = reader.ReadObject();
    // Only blanks may follow the root object, so a second one raises an error.
    reader.ExpectEnd();
    return root;
}
