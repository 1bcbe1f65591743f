/*
 * Turns the encoded type names of the C++ ABI into readable ones, then shortens them or swaps
 * their separators for display.
 */
#include "base/TypeName.h"

#include <cxxabi.h>

#include <cstdlib>

namespace Vorn {

namespace {

std::string DemangleName(const char* mangled) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    // A name that cannot be demangled is returned in its encoded form, so callers get some text
    // either way.
    std::string name = status == 0 && demangled ? demangled : mangled;
    // The demangler allocates its result with malloc; name already holds a copy, and free accepts
    // null.
    std::free(demangled);
    return name;
}

}  // namespace

std::string Demangle(const std::type_info& type) {
    return DemangleName(type.name());
}

std::string Demangle(std::type_index type) {
    return DemangleName(type.name());
}

std::string ShortTypeName(const std::type_info& type) {
    std::string name = Demangle(type);
    auto colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

std::string FullTypeName(const std::type_info& type) {
    std::string name = Demangle(type);
    std::string dotted;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name.compare(i, 2, "::") == 0) {
            dotted += '.';
            // Skips the second colon, so "A::B" gives "A.B".
            ++i;
        } else {
            dotted += name[i];
        }
    }
    return dotted;
}

}  // namespace Vorn
