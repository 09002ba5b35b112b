// The two things qbunzip does.
#pragma once

#include "Options.h"

class TUnZipper;

// Sets the properties the options name, before anything is read.
void ConfigureReader(TUnZipper& zip, const Options& o);
int ListArchive(TUnZipper& zip, const Options& o);
int ExtractArchive(TUnZipper& zip, const Options& o);
