// qbunzip: the command-line front end of the ZIP reader.
#include "BookArchive.h"
#include "Commands.h"
#include "Options.h"
#include "SplitNames.h"
#include "Text.h"

#include "base/Exception.h"
#include "base/Os.h"
#include "base/Version.h"
#include "unzip/UnZipper.h"

#include <cstdio>
#include <string>

namespace {

bool IsAbsolute(const std::string& p) {
    return (!p.empty() && (p[0] == '\\' || p[0] == '/')) || (p.size() >= 2 && p[1] == ':');
}

// Part names are built from the archive's full name, and the reader never
// creates a folder of two characters or fewer: both paths are made absolute.
std::string FullPath(const std::string& p) {
    if (IsAbsolute(p))
        return p;
#ifdef _WIN32
    return Os::GetCurrentDir() + "\\" + p;
#else
    return Os::GetCurrentDir() + "/" + p;
#endif
}

} // namespace

void ConfigureReader(TUnZipper& zip, const Options& o) {
    zip.BlockMode = o.Block;
    zip.SortMode = o.Sort;
    zip.IncompleteZipMode = o.Incomplete;
    zip.OEMConvert = o.Oem;
    zip.KeepZipOpen = o.KeepOpen;
    zip.RecreateDirs = !o.Junk;
    zip.OverwriteMode = o.Overwrite;
    zip.RetainAttributes = !o.NoAttributes;
    if (o.HasRootDir)
        zip.SetRootDir(o.RootDir);
    if (o.HasPassword)
        zip.SetPassword(o.Password);
    zip.SetDestDir(o.DestDir.empty() ? Os::GetCurrentDir() : FullPath(o.DestDir));
    zip.SetZipName(FullPath(o.Archive));
    UseSplitPartNames(zip, FullPath(o.Archive));
}

int main(int argc, char** argv) {
    bool trace = false;
    try {
        Options o = ParseOptions(argc, argv);
        trace = o.Trace;
        if (o.ShowVersion) {
            std::printf("qbunzip %s\n", QB_VERSION);
            return 0;
        }
        if (o.ShowHelp) {
            PrintHelp();
            return 0;
        }
        TBookArchive book(FullPath(o.Archive)); // a book executable: its payload's copy
        TUnZipper zip(nullptr);
        ConfigureReader(zip, o);
        book.Use(zip);
        return o.List ? ListArchive(zip, o) : ExtractArchive(zip, o);
    } catch (const Exception& e) {
        if (trace)
            std::printf("error\t%s\t%s\n", e.ClassName(), EscapeField(e.Message()).c_str());
        std::fflush(stdout);
        std::fprintf(stderr, "qbunzip: %s: %s\n", e.ClassName(), e.Message().c_str());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qbunzip: %s\n", e.what());
        return 2;
    }
}
