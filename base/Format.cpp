/*
 * Expands a format string against a list of typed arguments. Format copies plain characters and,
 * at each '%', has ParseSpec read the specification and Render turn the next argument into text,
 * with Digits doing the numbers. Arguments are used strictly in order, and a missing one or one of
 * the wrong type raises EConvertError. Arguments left over are ignored.
 */
#include "base/Format.h"

#include "base/Exception.h"

#include <cstdlib>
#include <vector>

namespace {

struct Spec {
    int width = -1;
    int precision = -1;
    char kind = 0;
};

// Reads the width, precision and kind after a '%'; pos stands on the character after '%'.
Spec ParseSpec(const std::string& format, size_t& pos) {
    Spec spec;
    // Leaves out untouched when there are no digits, so a width or precision of -1 means none was
    // given.
    auto readNumber = [&](int& out) {
        size_t start = pos;
        while (pos < format.size() && format[pos] >= '0' && format[pos] <= '9')
            ++pos;
        if (pos > start)
            out = std::atoi(format.substr(start, pos - start).c_str());
    };
    readNumber(spec.width);
    if (pos < format.size() && format[pos] == '.') {
        ++pos;
        // A bare '.' counts as precision 0, which cuts a %s to nothing but leaves numbers alone.
        spec.precision = 0;
        readNumber(spec.precision);
    }
    if (pos >= format.size())
        throw EConvertError("Format '" + format + "' invalid or incompatible with argument");
    spec.kind = format[pos++];
    return spec;
}

std::string Digits(const Spec& spec, const FormatArg& arg) {
    if (arg.IsText())
        throw EConvertError("Format invalid or incompatible with argument");
    int64_t v = arg.Number();
    std::string text;
    bool negative = false;
    if (spec.kind == 'x') {
        uint64_t u = static_cast<uint64_t>(v);
        if (v >= 0 && v <= 0xFFFFFFFFLL)
            u &= 0xFFFFFFFFu;
        static const char hex[] = "0123456789ABCDEF";
        do {
            text.insert(text.begin(), hex[u & 15]);
            u >>= 4;
        } while (u);
    } else {
        negative = spec.kind == 'd' && v < 0;
        // Negating in unsigned arithmetic gives the right magnitude even for the smallest int64_t,
        // whose positive counterpart does not fit the signed type.
        uint64_t u = negative ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
        // The body runs before the test, so zero still yields one digit.
        do {
            text.insert(text.begin(), char('0' + u % 10));
            u /= 10;
        } while (u);
    }
    // Zeros go in before the sign, so the precision counts digits only: "%.3d" with -5 gives
    // "005", then "-005".
    if (spec.precision > 0 && static_cast<int>(text.size()) < spec.precision)
        text.insert(0, spec.precision - text.size(), '0');
    if (negative)
        text.insert(text.begin(), '-');
    return text;
}

std::string Render(const Spec& spec, const FormatArg& arg) {
    std::string text;
    switch (spec.kind) {
    case 'd':
    case 'u':
    case 'x':
        text = Digits(spec, arg);
        break;
    case 's':
        if (!arg.IsText())
            throw EConvertError("Format invalid or incompatible with argument");
        text = arg.Text();
        // For text the precision is a maximum, counted in bytes: "%.2s" with "abc" gives "ab".
        if (spec.precision >= 0 && static_cast<int>(text.size()) > spec.precision)
            text.resize(spec.precision);
        break;
    default:
        throw EConvertError("Format invalid or incompatible with argument");
    }
    // The width is a minimum and pads on the left, after sign and zeros are in place: "%6.3d" with
    // -5 gives two spaces and "-005". Longer text is never cut.
    if (spec.width > 0 && static_cast<int>(text.size()) < spec.width)
        text.insert(0, spec.width - text.size(), ' ');
    return text;
}

} // namespace

std::string Format(const std::string& format, std::initializer_list<FormatArg> args) {
    // Pointers into args suffice, since the caller's list outlives this call.
    std::vector<const FormatArg*> list;
    for (const FormatArg& a : args)
        list.push_back(&a);
    std::string out;
    size_t next = 0;
    for (size_t pos = 0; pos < format.size();) {
        char c = format[pos++];
        if (c != '%') {
            out += c;
            continue;
        }
        if (pos < format.size() && format[pos] == '%') {
            out += '%';
            ++pos;
            continue;
        }
        Spec spec = ParseSpec(format, pos);
        if (next >= list.size())
            throw EConvertError("Format '" + format + "' invalid or incompatible with argument");
        out += Render(spec, *list[next++]);
    }
    return out;
}
