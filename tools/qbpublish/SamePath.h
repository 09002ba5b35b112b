// Whether two paths name the same file, judged from the names alone: both are
// made absolute against the current folder, '.' and '..' resolved, '/' and
// '\' taken alike; Windows compares letters without case. Links are not
// resolved (the seam has no file identity); qbpublish writes through a
// temporary file and a rename, so an alias it misses still cannot damage PLAYER.
#pragma once

#include <string>

std::string NormalizedPath(const std::string& path);
bool SameFilePath(const std::string& a, const std::string& b);
