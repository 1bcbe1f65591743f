#include "base/TypeName.h"

#include <cxxabi.h>

#include <cstdlib>

namespace Vorn {

std::string Demangle(const std::type_info& type) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : type.name();
    std::free(demangled);
    return name;
}

std::string FullTypeName(const std::type_info& type) {
    std::string name = Demangle(type);
    std::string dotted;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name.compare(i, 2, "::") == 0) {
            dotted += '.';
            ++i;
        } else {
            dotted += name[i];
        }
    }
    return dotted;
}

}  // namespace Vorn
