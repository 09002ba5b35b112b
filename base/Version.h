#pragma once
// The project's release number, shown by the tools' --version.
#define QB_VERSION "0.1.0"
