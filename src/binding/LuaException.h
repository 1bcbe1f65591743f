#pragma once

#include <string>

#include "base/Exceptions.h"

namespace Vorn::Script::Binding {

// A script error seen from native code: the error's text and the script
// traceback at the point it was raised. what() is both, message first.
class LuaException : public ApplicationException {
public:
    LuaException(std::string message, std::string traceback);

    const std::string& Message() const { return _message; }
    const std::string& Traceback() const { return _traceback; }

private:
    std::string _message;
    std::string _traceback;
};

// A bad argument to a bound function; the binding turns it into the usual
// "bad argument #n to 'f' (...)" script error.
class ScriptArgumentError : public ArgumentException {
public:
    // `index` is the stack index of the argument.
    ScriptArgumentError(int index, const std::string& message);
    int Index() const { return _index; }

private:
    int _index;
};

}  // namespace Vorn::Script::Binding
