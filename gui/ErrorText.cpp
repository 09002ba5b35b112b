/*
 * Builds both error texts, each with its own full stop rule: "Done!" stays as it is in the default
 * text but becomes "Done!." in the unhandled one.
 */
#include "gui/ErrorText.h"

#include "base/Format.h"

std::string DefaultErrorText(const std::string& message) {
    // Unsigned, so that bytes above 127 do not compare as negative.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        return message + ".";
    return message;
}

std::string UnhandledErrorText(const std::string& className, const std::string& moduleName,
                               uint32_t address, const std::string& message) {
    const char* stop = (!message.empty() && message.back() == '.') ? "" : ".";
    return Format("Exception %s in module %s at %8.8x.\r\n%s%s\r\n",
                  {className, moduleName, address, message, stop});
}
