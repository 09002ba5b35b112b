#include "PatternSyntax.h"

#include "base/Exception.h"

std::string ReaderPattern(const std::string& typed) {
    std::string out;
    out.reserve(typed.size());
    enum { Plain, Brackets, ReaderSet } at = Plain;
    for (char c : typed) {
        if (c == '/')
            c = '\\';
        switch (at) {
        case Plain:
            if (c == '[') {
                at = Brackets;
                c = '<';
            } else if (c == '<') {
                at = ReaderSet;
            }
            break;
        case Brackets:
            if (c == '>')
                throw Exception("pattern " + typed +
                                ": a '>' inside [...] cannot be matched (use ? in its place)");
            if (c == ']') {
                at = Plain;
                c = '>';
            }
            break;
        case ReaderSet:
            if (c == '>')
                at = Plain;
            break;
        }
        out += c;
    }
    return out;
}
