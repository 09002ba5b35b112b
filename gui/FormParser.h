// The text form description: a tree of objects, each with its name, its class
// name, its stored properties in stored order and its child objects.
//
//   object MainForm: TMainForm
//     Caption = 'Quirebook'
//     Font.Style = []
//     object Panel1: TPanel
//       Align = alClient
//     end
//   end
//
// Values are integers (decimal or $hex), strings ('...' pieces with '' for a
// quotation mark and #nn character codes, joined by '+' across lines),
// identifiers (True, clBtnFace, FormClose) and sets ([fsBold, fsItalic]).
//
// Error policy: ParseFormText raises EParserError with the line number for
// anything it cannot read; it never returns a partial tree.
#pragma once

#include "base/Exception.h"

#include <cstdint>
#include <string>
#include <vector>

QB_DECLARE_EXCEPTION(EParserError, Exception)

struct TPropValue {
    enum Kind { vkInteger, vkString, vkIdent, vkSet };
    Kind kind = vkInteger;
    int64_t integer = 0;            // vkInteger
    std::string text;               // vkString: the decoded bytes; vkIdent: the identifier
    std::vector<std::string> items; // vkSet: the members as written
};

struct TFormProperty {
    std::string name; // dotted for nested properties ("Font.Height")
    TPropValue value;
    int line = 0;
};

struct TFormObject {
    std::string name; // may be empty ("object TPanel")
    std::string className;
    std::vector<TFormProperty> properties; // in stored order
    std::vector<TFormObject> children;     // in stored order
    int line = 0;
};

// Reads a whole description; exactly one root object, nothing after its "end".
TFormObject ParseFormText(const std::string& text);
