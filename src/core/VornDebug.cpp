/*
 * Throws VornAssertException when a condition is false, with the caller's message or a fixed text
 * without one.
 */
#include "core/VornDebug.h"

#include "core/VornException.h"

namespace Vorn {

void VornDebug::Assert(bool condition) {
    if (!condition) {
        throw VornAssertException("Assert false!");
    }
}

void VornDebug::Assert(bool condition, const std::string& msg) {
    if (!condition) {
        throw VornAssertException(msg);
    }
}

}  // namespace Vorn
