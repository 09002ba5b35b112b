// Where qbpublish finds the web emulator and the built-in movie: beside the
// program as a bundle lays them out, else in the build tree, and every place
// named when neither holds it.
#include "tools/qbpublish/InstalledFiles.h"

#include "TestSupport.h"

#include "base/Os.h"
#include "base/NameRules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A relative path written with '/' in the platform's separator.
std::string Native(std::string path) {
    for (char& c : path)
        if (c == '/')
            c = PathDelimiter();
    return path;
}

// A release bundle unpacked at root/build/native/ and the build tree around
// it: root/build/web-player/..., root/samples/book/main.swf.
struct Layout {
    ScratchDir dir;
    std::string root = dir.Path() + PathDelimiter();
    std::string program = root + Native("build/native/");

    void Make(const std::string& relative, bool file) {
        std::string path = root;
        std::string rest = Native(relative);
        for (size_t at = 0; at <= rest.size();) {
            size_t end = rest.find(PathDelimiter(), at);
            if (end == std::string::npos)
                end = rest.size();
            path += rest.substr(at, end - at);
            if (end == rest.size() && file)
                WriteFileBytes(path, "FWS");
            else
                Os::CreateDir(path);
            path += PathDelimiter();
            at = end + 1;
        }
    }
};

const char kBundleEmulator[] = "build/native/web-player";
const char kTreeEmulator[] = "build/web-player/node_modules/@ruffle-rs/ruffle";
const char kBundleMovie[] = "build/native/movie/main.swf";
const char kTreeMovie[] = "samples/book/main.swf";

TEST(InstalledFiles, TheBundlesFilesComeFirstThenTheBuildTrees) {
    struct Case {
        bool bundle, tree;
        const char* emulator; // the one found, "" for none
        const char* movie;
    } cases[] = {
        {true, true, kBundleEmulator, kBundleMovie},
        {true, false, kBundleEmulator, kBundleMovie},
        {false, true, kTreeEmulator, kTreeMovie},
    };
    for (const Case& c : cases) {
        Layout l;
        l.Make("build/native", false);
        if (c.bundle) {
            l.Make(kBundleEmulator, false);
            l.Make(kBundleMovie, true);
        }
        if (c.tree) {
            l.Make(kTreeEmulator, false);
            l.Make(kTreeMovie, true);
        }
        EXPECT_EQ(l.root + Native(c.emulator), FindEmulatorFolder(l.program));
        EXPECT_EQ(l.root + Native(c.movie), FindBuiltInMovie(l.program));
    }
}

TEST(InstalledFiles, NothingFoundNamesEveryPlaceLookedIn) {
    Layout l;
    l.Make("build/native", false);
    // A file where the emulator's folder belongs, a folder where the movie does: neither counts.
    l.Make(kBundleEmulator, true);
    l.Make(kTreeMovie, false);
    EXPECT_THROW_MSG(FindEmulatorFolder(l.program), "EPublishError",
                     "no web player where qbpublish looks for it: " + l.root +
                         Native(kBundleEmulator) + " (the bundle's, beside qbpublish); " + l.root +
                         Native(kTreeEmulator) +
                         " (the build tree's, made by ./dev build); --web-player=DIR names "
                         "another folder");
    EXPECT_THROW_MSG(FindBuiltInMovie(l.program), "EPublishError",
                     "no built-in movie where qbpublish looks for it: " + l.root +
                         Native(kBundleMovie) + " (the bundle's, beside qbpublish); " + l.root +
                         Native(kTreeMovie) + " (the build tree's, made by ./dev build)");
}

TEST(InstalledFiles, TheRunningProgramsPlacesUseThePlatformsSeparator) {
    char other = PathDelimiter() == '/' ? '\\' : '/';
    std::string folder = ProgramFolder();
    for (const auto& places : {EmulatorPlaces(folder), MoviePlaces(folder)})
        for (const InstalledPlace& p : places)
            EXPECT_EQ(std::string::npos, p.path.find(other)) << p.path;
    std::string tail = Native("/web-player/node_modules/@ruffle-rs/ruffle");
    std::string tree = EmulatorPlaces(folder).back().path;
    EXPECT_EQ(tail, tree.substr(tree.size() - tail.size()));
}

} // namespace
