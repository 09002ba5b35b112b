// What a WebAssembly module says of the features it was built for: the
// names in its "target_features" custom section (e.g. "simd128",
// "bulk-memory"). The web emulator ships one module that needs the newer
// features and one without them, for browsers that lack them.
#pragma once

#include <string>
#include <vector>

// The feature names a module was built to use; empty when the bytes are not
// a module or carry no such section (nothing is guessed then).
std::vector<std::string> WasmTargetFeatures(const std::string& module);

// The module's features, read from the file; empty when it cannot be read.
std::vector<std::string> WasmTargetFeaturesOfFile(const std::string& path);
