#pragma once

#include <string>

#include "base/Exceptions.h"

// The framework's own failure kinds.
namespace Vorn {

class VornException : public ApplicationException {
public:
    VornException() : ApplicationException("Exception of type 'Vorn.VornException' was thrown.") {}
    explicit VornException(const std::string& message) : ApplicationException(message) {}
};

// A callback registered twice with the hub.
class RepeatedRegisterException : public VornException {
public:
    RepeatedRegisterException()
        : VornException("Exception of type 'Vorn.RepeatedRegisterException' was thrown.") {}
};

// Raised by VornDebug::Assert.
class VornAssertException : public ApplicationException {
public:
    explicit VornAssertException(const std::string& message) : ApplicationException(message) {}
};

}  // namespace Vorn
