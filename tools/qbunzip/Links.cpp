#include "Links.h"

#include "unzip/ZipFormat.h"
#include "unzip/ZipHeaderInfo.h"

#include <algorithm>
#include <vector>

namespace {

constexpr uint32_t TypeMask = 0170000, LinkType = 0120000; // S_IFMT, S_IFLNK

std::vector<std::string> Split(const std::string& s, char separator) {
    std::vector<std::string> parts(1);
    for (char c : s)
        if (c == separator)
            parts.emplace_back();
        else
            parts.back() += c;
    return parts;
}

bool Here(const std::string& component) {
    return component.empty() || component == ".";
}

} // namespace

bool IsStoredLink(const TZipHeaderInfo& e) {
    return (e.VersionMadeBy >> 8) == ZipFormat::Host::Unix &&
           ((e.ExternalAttributes >> 16) & TypeMask) == LinkType;
}

std::string ExactPattern(const std::string& storedPath) {
    std::string out;
    for (char c : storedPath)
        if (c == '*' || c == '?' || c == '<')
            out += std::string("<") + c + ">";
        else
            out += c;
    return out;
}

std::string LinkRefusal(const std::string& destDir, const std::string& outputName,
                        const std::string& target) {
    if (target.empty())
        return "a symbolic link with an empty target";
    if (target.find('\0') != std::string::npos)
        return "a symbolic link whose target holds a NUL byte";
    if (target[0] == '/')
        return "a symbolic link to an absolute path";
    std::vector<std::string> folders = Split(outputName.substr(destDir.size() + 1), '\\');
    folders.pop_back(); // the link's own name
    int64_t depth = std::count_if(folders.begin(), folders.end(),
                                  [](const std::string& f) { return !Here(f); });
    bool named = false;
    for (const std::string& part : Split(target, '/')) {
        if (Here(part))
            continue;
        if (part != "..") {
            named = true;
            continue;
        }
        if (named)
            return "a symbolic link whose target goes up after a name (a/..)";
        if (depth-- == 0)
            return "a symbolic link that leads outside the destination";
    }
    return "";
}

int32_t TargetSink::Write(const uint8_t* Data, int32_t Count) {
    const size_t room =
        size_t(MaxLinkTarget + 1) - std::min(FBytes.size(), size_t(MaxLinkTarget + 1));
    FBytes.append(reinterpret_cast<const char*>(Data), std::min(room, size_t(Count)));
    return Count;
}

std::string TargetSink::Take() {
    std::string out;
    out.swap(FBytes);
    return out;
}
