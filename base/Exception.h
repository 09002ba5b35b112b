// The Exception family: every failure of the system travels as one of these.
// Each class knows its own name, which the default error report and the tools print.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

class Exception : public std::exception {
public:
    explicit Exception(std::string message = std::string()) : FMessage(std::move(message)) {}
    virtual const char* ClassName() const { return "Exception"; }
    const std::string& Message() const { return FMessage; }
    const char* what() const noexcept override { return FMessage.c_str(); }

private:
    std::string FMessage;
};

// Declares an exception class that only carries a message.
#define QB_DECLARE_EXCEPTION(Name, Parent)                                                         \
    class Name : public Parent {                                                                   \
    public:                                                                                        \
        using Parent::Parent;                                                                      \
        const char* ClassName() const override { return #Name; }                                   \
    };

QB_DECLARE_EXCEPTION(EAbort, Exception)
QB_DECLARE_EXCEPTION(EStreamError, Exception)
QB_DECLARE_EXCEPTION(EFileStreamError, EStreamError)
QB_DECLARE_EXCEPTION(EFOpenError, EFileStreamError)
QB_DECLARE_EXCEPTION(EFCreateError, EFileStreamError)
QB_DECLARE_EXCEPTION(EListError, Exception)
QB_DECLARE_EXCEPTION(EConvertError, Exception)
QB_DECLARE_EXCEPTION(EOleException, Exception)

// An input/output failure of the runtime, carrying the system's error code
// (or the runtime's own code, 100 for a short read).
class EInOutError : public Exception {
public:
    explicit EInOutError(int code);
    const char* ClassName() const override { return "EInOutError"; }
    int ErrorCode() const { return FErrorCode; }
    // The runtime's message for an input/output error code.
    static std::string MessageFor(int code);

private:
    int FErrorCode;
};

// Raises EFOpenError "Cannot open file %s" / EFCreateError "Cannot create file %s".
[[noreturn]] void RaiseFOpenError(const std::string& fileName);
[[noreturn]] void RaiseFCreateError(const std::string& fileName);
