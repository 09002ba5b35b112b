// The seed archives of the fuzz targets, made with the archive writer: one
// for each feature the reader knows. The seed maker writes them out; the
// unit tests read them from memory.
#pragma once

#include <string>
#include <utility>
#include <vector>

// Name (without ".zip") and bytes of each seed archive.
std::vector<std::pair<std::string, std::string>> SeedArchives();
