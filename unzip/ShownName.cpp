/*
 * Makes stored paths displayable: escaping first, then separators, over the escaped text.
 */
#include "unzip/ShownName.h"

#include "base/NameRules.h"

std::string ShownPath(const std::string& stored) {
    std::string out = ShownText(stored);
    for (char& c : out)
        if (c == '\\')
            c = PathDelimiter();
    return out;
}
