/*
 * Compares paths purely as text, so the files need not exist. NormalizedPath makes a path
 * absolute, splits it into components and joins them with backslashes; SameFilePath compares two
 * such results.
 */
#include "SamePath.h"

#include "base/Os.h"
#include "base/NameRules.h"

#include <vector>

namespace {

bool IsAbsolute(const std::string& p) {
    return (!p.empty() && (p[0] == '\\' || p[0] == '/')) || (p.size() >= 2 && p[1] == ':');
}

std::vector<std::string> Components(const std::string& path) {
    std::vector<std::string> parts;
    std::string part;
    // Runs one step past the end with a made-up separator, so that the last component is stored
    // too.
    for (size_t i = 0; i <= path.size(); ++i) {
        char c = i < path.size() ? path[i] : '\\';
        if (c != '\\' && c != '/') {
            part += c;
            continue;
        }
        // "c:\a\..\..\b" becomes c: and b: the first ".." removes a, the second finds only the
        // drive and is dropped.
        if (part == "..") {
            // Never climb above the root or the drive.
            if (parts.size() > 1 || (parts.size() == 1 && parts[0].find(':') == std::string::npos))
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        part.clear();
    }
    return parts;
}

} // namespace

std::string NormalizedPath(const std::string& path) {
    std::string full = IsAbsolute(path) ? path : Os::GetCurrentDir() + "\\" + path;
    std::string out;
    for (const std::string& part : Components(full))
        out += "\\" + part;
    return out.empty() ? "\\" : out;
}

bool SameFilePath(const std::string& a, const std::string& b) {
    return SamePathText(NormalizedPath(a), NormalizedPath(b));
}
