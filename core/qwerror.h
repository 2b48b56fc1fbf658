// Errors raised by the system: a message text and the class name the runner prints.
#pragma once

#include <stdexcept>
#include <string>

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    virtual const char* className() const noexcept { return "Exception"; }
};

// An index outside a list or view.
class ERangeError : public Exception {
public:
    using Exception::Exception;
    const char* className() const noexcept override { return "ERangeError"; }
};
