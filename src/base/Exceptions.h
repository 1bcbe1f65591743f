/*
 * Defines the exception types as one tree rooted in std::runtime_error, so a handler can catch a
 * single kind, a whole branch or everything. Types that carry more than a message, or build it
 * from their arguments, are written out; the rest come from a macro that gives each a default
 * message.
 */
#pragma once

#include <stdexcept>
#include <string>

// The platform's usual failure kinds. Every failure the framework raises is one
// of these (or derives from ApplicationException); what() is the message.
namespace Vorn {

// A handler for a derived kind must stand before one for this type, or this one takes the
// exception first.
class SystemException : public std::runtime_error {
public:
    explicit SystemException(const std::string& message) : std::runtime_error(message) {}
};

// Root of the framework's own failures.
class ApplicationException : public SystemException {
public:
    ApplicationException() : SystemException("Error in the application.") {}
    explicit ApplicationException(const std::string& message) : SystemException(message) {}
};

class ArgumentException : public SystemException {
public:
    explicit ArgumentException(const std::string& message, std::string paramName = {});
    // Empty when no name was given. what() already contains a name that was given, so a log line
    // need not add it.
    const std::string& ParamName() const { return _paramName; }

private:
    std::string _paramName;
};

class ArgumentNullException : public ArgumentException {
public:
    explicit ArgumentNullException(const std::string& paramName);
};

class ArgumentOutOfRangeException : public ArgumentException {
public:
    explicit ArgumentOutOfRangeException(const std::string& paramName);
    // The name comes first here, the reverse of ArgumentException; both are strings, so swapped
    // arguments still compile.
    ArgumentOutOfRangeException(const std::string& paramName, const std::string& message);
};

// A map's duplicate-key error.
class DuplicateKeyException : public ArgumentException {
public:
    // Takes the key itself, not a message; the message is built around it.
    explicit DuplicateKeyException(const std::string& key);
};

// Base must be constructible from a string and be defined before its use here: IOException has to
// precede FileNotFoundException, which derives from it.
#define VORN_SIMPLE_EXCEPTION(Name, Base, DefaultMessage)            \
    class Name : public Base {                                       \
    public:                                                          \
        Name() : Base(DefaultMessage) {}                             \
        explicit Name(const std::string& message) : Base(message) {} \
    };

VORN_SIMPLE_EXCEPTION(InvalidOperationException, SystemException,
                      "Operation is not valid due to the current state of the object.")
VORN_SIMPLE_EXCEPTION(InvalidCastException, SystemException, "Specified cast is not valid.")
VORN_SIMPLE_EXCEPTION(FormatException, SystemException,
                      "One of the identified items was in an invalid format.")
VORN_SIMPLE_EXCEPTION(KeyNotFoundException, SystemException,
                      "The given key was not present in the dictionary.")
VORN_SIMPLE_EXCEPTION(IndexOutOfRangeException, SystemException,
                      "Index was outside the bounds of the array.")
VORN_SIMPLE_EXCEPTION(NotImplementedException, SystemException,
                      "The method or operation is not implemented.")
VORN_SIMPLE_EXCEPTION(IOException, SystemException, "I/O error occurred.")
VORN_SIMPLE_EXCEPTION(FileNotFoundException, IOException, "Unable to find the specified file.")

#undef VORN_SIMPLE_EXCEPTION

}  // namespace Vorn
