// qbpublish --pages: where the built-in page-turning movie is. An unpacked
// release has it beside the program (movie/main.swf); in the build tree it
// is the sample book's movie, which ./dev build makes.
#pragma once

#include <string>
#include <vector>

// The places looked at, in order.
std::vector<std::string> BuiltInMoviePlaces();
// The first place that holds the movie. Raises EPublishError naming the
// places when none does.
std::string BuiltInMovie();
