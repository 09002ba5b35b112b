// The destination of an extraction, made before the run, and why a folder
// takes no new entry.
#pragma once

#include <cstdint>
#include <string>

// Makes dest (-d as typed: typed) with its missing parents, so that one that
// cannot be made stops the run with the system's reason instead of failing
// every member. Raises EDestination when dest is no folder or cannot be made.
void MakeDestination(const std::string& dest, const std::string& typed);

// Why nothing can be made in the existing folder, as far as the system
// tells: the mount or the permissions, a full disk, or the last error.
std::string WhyCannotCreateIn(const std::string& existing, uint32_t lastError);
