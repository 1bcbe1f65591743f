#pragma once

#include <string>
#include <typeindex>
#include <typeinfo>

namespace Vorn {

// A type's readable C++ name ("Vorn::VornException").
std::string Demangle(const std::type_info& type);
std::string Demangle(std::type_index type);

// The name without its namespaces ("VornException"), as the log shows classes.
std::string ShortTypeName(const std::type_info& type);

// "Vorn.Framework.Name": a type's full name with '.' between namespaces, as
// scene-object names and messages show it.
std::string FullTypeName(const std::type_info& type);

template <class T>
std::string FullTypeName() {
    return FullTypeName(typeid(T));
}

}  // namespace Vorn
