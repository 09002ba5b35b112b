// A small stand-in for the class library's Format: %d, %u, %x, %s and %%,
// with an optional width and precision ("%3.3d" pads with zeros to 3 digits).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

class FormatArg {
public:
    FormatArg(int v) : FIsText(false), FNumber(v) {}
    FormatArg(unsigned v) : FIsText(false), FNumber(v) {}
    FormatArg(long v) : FIsText(false), FNumber(v) {}
    FormatArg(long long v) : FIsText(false), FNumber(v) {}
    FormatArg(unsigned long v) : FIsText(false), FNumber(static_cast<int64_t>(v)) {}
    FormatArg(unsigned long long v) : FIsText(false), FNumber(static_cast<int64_t>(v)) {}
    FormatArg(const char* s) : FIsText(true), FText(s) {}
    FormatArg(std::string s) : FIsText(true), FText(std::move(s)) {}

    bool IsText() const { return FIsText; }
    int64_t Number() const { return FNumber; }
    const std::string& Text() const { return FText; }

private:
    bool FIsText;
    int64_t FNumber = 0;
    std::string FText;
};

// Raises EConvertError when the format and the arguments do not fit together.
std::string Format(const std::string& format, std::initializer_list<FormatArg> args);
