// The fuzz target's check that the reader writes nowhere but below the
// destination folder. The link wraps the C library's calls that change the
// file system, by path, relative to a folder descriptor or on an open
// descriptor (CMakeLists.txt, QB_GUARDED_CALLS); while the guard is armed,
// each such call on a path that does not lie in the allowed folder aborts
// the process, which libFuzzer reports as a crash with the input that did it.
#pragma once

#include <string>

namespace WriteGuard {

// Arms the guard: from now on only Folder itself and paths below it may be
// created, changed or removed. Folder is an absolute path without links.
void Arm(const std::string& Folder);
void Disarm();
// The path as the system would resolve it without links: absolute, with
// "." and ".." components and repeated '/' taken out.
std::string Normalized(const std::string& Path);

} // namespace WriteGuard
