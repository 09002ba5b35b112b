// The player's icon as the bytes of an .ico file (two 32-bit images, 32x32
// and 48x48), drawn by make_icon.py at build time: the same drawing as the
// player's icon resource. The book server answers /favicon.ico with it, and
// qbpublish puts it beside the web player's page.
#pragma once

#include <string>

const std::string& PlayerIconFile();
