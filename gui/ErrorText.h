// The texts of the two error reports: the application's default error box and
// the runtime's report of an error that no handler caught.
#pragma once

#include <cstdint>
#include <string>

// The message, with a full stop added when it is not empty and its last byte
// comes after the full stop in byte order (a letter, a digit, a colon, any
// byte above 127); one ending in a quotation mark, a parenthesis, a full
// stop, a space or a line break stays as it is.
std::string DefaultErrorText(const std::string& message);

// "Exception <class> in module <module> at <address>.\r\n<message>[.]\r\n",
// the address as eight upper-case hexadecimal digits and the full stop
// added unless the message already ends in one.
std::string UnhandledErrorText(const std::string& className, const std::string& moduleName,
                               uint32_t address, const std::string& message);
