// The path rules of the book server. Names are judged after decoding, so that
// "%2e%2e", "%2F" and "%5C" meet the same refusal as "..", "/" and "\".
#include "launcher/BookPath.h"

#include "launcher/PercentEscape.h"

#include "base/NameRules.h"
#include "base/Os.h"
#include "base/Strings.h"

#include <cstring>

namespace {

// FILE_ATTRIBUTE_DEVICE: what Windows reports for a device path.
constexpr int32_t faDevice = 0x40;

bool HasForbiddenByte(const std::string& name) {
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || std::strchr("/\\:*?\"<>|", c) != nullptr)
            return true;
    return false;
}

// A level of the path as the system reports it.
bool IsPlainFolder(int32_t attr) {
    return attr >= 0 && (attr & Os::faDirectory) && !(attr & (Os::faReparsePoint | faDevice));
}

bool IsPlainFile(int32_t attr) {
    return attr >= 0 && !(attr & (Os::faDirectory | Os::faReparsePoint | faDevice));
}

// Compares every byte whatever the first difference, so that the time of a
// refusal tells nothing about how much of a guessed prefix was right.
bool StartsWithSecret(const std::string& text, const std::string& lead) {
    if (text.size() < lead.size())
        return false;
    unsigned char difference = 0;
    for (size_t i = 0; i < lead.size(); ++i)
        difference |= static_cast<unsigned char>(text[i] ^ lead[i]);
    return difference == 0;
}

} // namespace

bool IsSafeName(const std::string& name) {
    if (name.empty() || IsDotsComponent(name))
        return false;
    if (name.back() == '.' || name.back() == ' ')
        return false;
    return !HasForbiddenByte(name) && !IsDeviceName(name);
}

bool SplitBookTarget(const std::string& target, const std::string& prefix,
                     std::vector<std::string>& names) {
    names.clear();
    std::string path = target.substr(0, target.find('?'));
    std::string lead = "/" + prefix + "/";
    if (prefix.empty() || !StartsWithSecret(path, lead))
        return false;
    size_t pos = lead.size();
    for (;;) {
        size_t slash = path.find('/', pos);
        std::string name;
        if (!PercentDecode(path.substr(pos, slash == std::string::npos ? slash : slash - pos),
                           name) ||
            !IsSafeName(name))
            return false;
        names.push_back(name);
        if (slash == std::string::npos)
            return true;
        pos = slash + 1;
    }
}

bool FindBookFile(const std::string& root, const std::vector<std::string>& names,
                  std::string& path) {
    if (names.empty())
        return false;
    path = root;
    for (size_t i = 0; i < names.size(); ++i) {
        path += "\\" + names[i];
        int32_t attr = Os::FileGetAttr(path);
        bool last = i + 1 == names.size();
        if (last ? !IsPlainFile(attr) : !IsPlainFolder(attr))
            return false;
    }
    return true;
}
