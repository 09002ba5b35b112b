/*
 * Classifies single path components and joins folders with names. The dots tests drop a stream
 * suffix from ':' on, while the device test also drops the extension and the spaces before it. The
 * joining helpers add a backslash only where no separator ends the folder.
 */
#include "base/NameRules.h"

#include "base/Os.h"
#include "base/Strings.h"

namespace {

// The superscript digits of code page 1252, which Windows takes for 1, 2, 3
// in COM and LPT names: one byte there, two in UTF-8 (C2 B9, C2 B2, C2 B3).
bool IsPortDigit(const std::string& digit) {
    if (digit.size() == 1 && digit[0] >= '0' && digit[0] <= '9')
        return true;
    const std::string superscript =
        digit.size() == 2 && digit[0] == '\xC2' ? digit.substr(1) : digit;
    return superscript == "\xB9" || superscript == "\xB2" || superscript == "\xB3";
}

std::string BeforeStream(const std::string& component) {
    return component.substr(0, component.find(':'));
}

} // namespace

bool IsParentComponent(const std::string& component) {
    const std::string c = BeforeStream(component);
    // "..", "..." and "..:x" pass; "." is a dots component but not a parent.
    return IsDotsComponent(c) && c.compare(0, 2, "..") == 0;
}

bool IsDotsComponent(const std::string& component) {
    const std::string c = BeforeStream(component);
    return !c.empty() && c[0] == '.' && c.find_first_not_of(". ") == std::string::npos;
}

bool IsDeviceName(const std::string& component) {
    // "nul .txt" becomes "NUL " here and "NUL" after the erase, so it matches.
    std::string base = UpperCase(component.substr(0, component.find_first_of(".:")));
    base.erase(base.find_last_not_of(' ') + 1);
    static const char* const kDevices[] = {"CON",    "PRN",     "AUX",   "NUL",
                                           "CONIN$", "CONOUT$", "CLOCK$"};
    for (const char* device : kDevices)
        if (base == device)
            return true;
    // The port digit must be all that follows: "COM1" matches, "COM" and "COM10" do not.
    return base.size() >= 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
           IsPortDigit(base.substr(3));
}

std::string WithTrailingSeparator(const std::string& folder) {
    if (folder.empty() || folder.back() == '\\' || folder.back() == '/')
        return folder;
    return folder + '\\';
}

std::string InFolder(const std::string& folder, const std::string& name) {
    // An empty folder gives a name at the root, "\name", whereas WithTrailingSeparator would leave
    // it empty.
    return (folder.empty() ? std::string("\\") : WithTrailingSeparator(folder)) + name;
}

std::string TempFolderPath() {
    return WithTrailingSeparator(Os::TempFolder());
}
