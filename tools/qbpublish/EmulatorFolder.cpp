/*
 * Chooses the web emulator's folder: a folder given by the caller is returned as it is, without a
 * check, and only the installed default has to exist.
 */
#include "EmulatorFolder.h"

#include "PublishError.h"

#include "base/Os.h"
#include "base/NameRules.h"
#include "base/Strings.h"

std::string InstalledEmulatorFolder() {
    std::string path = ExtractFilePath(Os::ModuleFileName());
    // Each part is followed by a separator, and the last name is added after the loop so that the
    // path ends without one.
    for (const char* part : {"..", "web-player", "node_modules", "@ruffle-rs"})
        path += std::string(part) + PathDelimiter();
    return path + "ruffle";
}

std::string EmulatorFolderFor(const std::string& dir) {
    if (!dir.empty())
        return dir;
    std::string installed = InstalledEmulatorFolder();
    if (!Os::DirectoryExists(installed))
        throw EPublishError("no web player where qbpublish looks for it, " + installed +
                            " (./dev build installs it there; --web-player=DIR names another "
                            "folder)");
    return installed;
}
