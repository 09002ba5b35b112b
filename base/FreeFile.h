// A new file under the first free name of a series, created exclusively, so
// that nothing standing at a name (a file of another run, a link planted in a
// shared temporary folder, dangling or not) is ever opened or written
// through: a name that is taken is passed over.
#pragma once

#include <string>

// Creates base + suffix, or else base + ".1" + suffix, base + ".2" + suffix,
// ..., empty, and returns the name it created; ownerOnly as for
// Os::FileCreateNew. Raises the file-creation error that names the file when
// a name cannot be created for another reason than being taken, or when
// 1000 names are taken.
std::string CreateFreeFile(const std::string& base, const std::string& suffix,
                           bool ownerOnly = false);

// Makes the folder base + suffix, or else base + ".1" + suffix, ..., as
// above (a folder is made exclusively: nothing standing at a name is
// entered), and returns its name; "" when a name cannot be made for another
// reason than being taken (Os::LastError() tells it) or 1000 are taken.
std::string CreateFreeFolder(const std::string& base, const std::string& suffix);
