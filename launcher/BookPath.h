// Which file of the working folder a request target names, if any. The rules
// refuse whatever could leave the folder or reach something else than a plain
// file on either system: the check is on the decoded names, made once.
#pragma once

#include <string>
#include <vector>

// The names after "/<prefix>/" in target, each percent-decoded once; the query
// ("?...") is ignored. False when the prefix differs or any name is unsafe.
bool SplitBookTarget(const std::string& target, const std::string& prefix,
                     std::vector<std::string>& names);

// A decoded name that stands for itself on Windows and POSIX alike: not empty,
// not "." or "..", no NUL or other control byte, no separator ('/' or '\'), no
// ':' (drives, alternate streams), none of  * ? " < > |  no trailing dot or
// blank (Windows drops them), no device name such as CON, NUL or COM1.txt.
bool IsSafeName(const std::string& name);

// The path of the regular file that names designates under root, or false
// when one is missing, a level is a link (symbolic link, junction or other
// reparse point), a level but the last is not a folder, or the last is not a
// file. The root itself is trusted as given.
bool FindBookFile(const std::string& root, const std::vector<std::string>& names,
                  std::string& path);
