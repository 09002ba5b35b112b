// The runtime's report of an error that no handler caught: a box captioned
// "Application Error" with the error's class, the module, the code address
// of the throw and the message, then the program ends with exit code 1.
#pragma once

#include <exception>

// Shows the report and gives the exit code, 1.
int ReportUnhandledError(std::exception_ptr Error) noexcept;
