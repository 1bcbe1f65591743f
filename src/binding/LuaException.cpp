/*
 * Constructs the two exception types; the base text is built before the members move the strings
 * away, so it still sees both.
 */
#include "binding/LuaException.h"

namespace Vorn::Script::Binding {

LuaException::LuaException(std::string message, std::string traceback)
    : ApplicationException(traceback.empty() ? message : message + "\n" + traceback),
      _message(std::move(message)),
      _traceback(std::move(traceback)) {}

ScriptArgumentError::ScriptArgumentError(int index, const std::string& message)
    : ArgumentException(message), _index(index) {}

}  // namespace Vorn::Script::Binding
