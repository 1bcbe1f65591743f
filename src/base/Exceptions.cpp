/*
 * Builds the messages of the argument exceptions. The derived constructors hand their text and
 * parameter name to ArgumentException, which joins the two in one place.
 */
#include "base/Exceptions.h"

namespace Vorn {

namespace {

// With "Value cannot be null." and "path" this gives "Value cannot be null. (Parameter 'path')";
// an empty name leaves the message as it is.
std::string WithParam(const std::string& message, const std::string& paramName) {
    return paramName.empty() ? message : message + " (Parameter '" + paramName + "')";
}

}  // namespace

// The base is built before _paramName, so WithParam reads paramName before it is moved from.
ArgumentException::ArgumentException(const std::string& message, std::string paramName)
    : SystemException(WithParam(message, paramName)), _paramName(std::move(paramName)) {}

ArgumentNullException::ArgumentNullException(const std::string& paramName)
    : ArgumentException("Value cannot be null.", paramName) {}

ArgumentOutOfRangeException::ArgumentOutOfRangeException(const std::string& paramName)
    : ArgumentException("Specified argument was out of the range of valid values.", paramName) {}

ArgumentOutOfRangeException::ArgumentOutOfRangeException(const std::string& paramName,
                                                         const std::string& message)
    : ArgumentException(message, paramName) {}

// No parameter name is passed, so ParamName() is empty.
DuplicateKeyException::DuplicateKeyException(const std::string& key)
    : ArgumentException("An item with the same key has already been added. Key: " + key) {}

}  // namespace Vorn
