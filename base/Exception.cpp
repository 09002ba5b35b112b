/*
 * Builds the exceptions for input/output failures, turning an error code or a file name into
 * message text. MessageFor is static because the constructor calls it before the base object
 * exists. Codes without a text of their own keep their number, as in "I/O error 32".
 */
#include "base/Exception.h"

#include "base/Format.h"

EInOutError::EInOutError(int code) : Exception(MessageFor(code)), FErrorCode(code) {}

std::string EInOutError::MessageFor(int code) {
    switch (code) {
    case 2:
        return "File not found";
    case 3:
        return "Invalid filename";
    case 4:
        return "Too many open files";
    case 5:
        return "File access denied";
    case 100:
        return "Read beyond end of file";
    case 101:
        return "Disk full";
    case 106:
        return "Invalid numeric input";
    default:
        return Format("I/O error %d", {code});
    }
}

void RaiseFOpenError(const std::string& fileName) {
    throw EFOpenError(Format("Cannot open file %s", {fileName}));
}

void RaiseFCreateError(const std::string& fileName) {
    throw EFCreateError(Format("Cannot create file %s", {fileName}));
}
