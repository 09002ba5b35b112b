/*
 * Keeps the embedded icon bytes as one string, built on the first call.
 */
#include "launcher/PlayerIcon.h"

namespace {

const unsigned char kIconBytes[] = {
#include "PlayerIconBytes.inc"
};

} // namespace

const std::string& PlayerIconFile() {
    static const std::string bytes(reinterpret_cast<const char*>(kIconBytes), sizeof kIconBytes);
    return bytes;
}
