/*
 * Looks for the movie at fixed places relative to the running program and returns the first path
 * that is a file.
 */
#include "BuiltInMovie.h"

#include "PublishError.h"

#include "base/Os.h"
#include "base/NameRules.h"
#include "base/Strings.h"

namespace {

std::string Below(std::string folder, std::initializer_list<const char*> parts) {
    std::string path = folder;
    // The folder already ends in a separator, so one is added only once path has grown beyond it,
    // that is before the second and later parts.
    for (const char* part : parts)
        path += (path.size() > folder.size() ? std::string(1, PathDelimiter()) : "") + part;
    return path;
}

} // namespace

std::vector<std::string> BuiltInMoviePlaces() {
    std::string here = ExtractFilePath(Os::ModuleFileName()); // ends in a separator
    return {Below(here, {"movie", "main.swf"}),
            Below(here, {"..", "..", "samples", "book", "main.swf"})};
}

std::string BuiltInMovie() {
    std::vector<std::string> places = BuiltInMoviePlaces();
    for (const std::string& place : places)
        if (Os::FileExists(place))
            return place;
    // The message indexes both places, so it must change along with the list in
    // BuiltInMoviePlaces.
    throw EPublishError("no page-turning movie where qbpublish looks for it, " + places[0] +
                        " or " + places[1] + " (./dev build makes it)");
}
