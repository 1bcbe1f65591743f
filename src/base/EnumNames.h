#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

// The names of an enumeration's values, for the code that shows or parses them
// (VornUtil, component fields in prefabs, the script binding, the generated
// references). C++ keeps no names at run time, so each enumeration that needs
// them declares them once, beside its definition:
//
//     template <>
//     struct Vorn::EnumNames<Town::BuildState> {
//         static constexpr std::pair<Town::BuildState, const char*> Members[] = {
//             {Town::BuildState::Idle, "Idle"}, {Town::BuildState::Busy, "Busy"}};
//     };
//
// Members lists every name in declaration order; two names may share a value.
namespace Vorn {

template <class E>
struct EnumNames;

template <class E>
concept NamedEnum = requires {
    EnumNames<E>::Members;
};

// The first name of `value`, or nothing for a value outside the named set.
template <NamedEnum E>
std::optional<std::string_view> EnumName(E value) {
    for (const auto& [member, name] : EnumNames<E>::Members) {
        if (member == value)
            return std::string_view(name);
    }
    return std::nullopt;
}

// The names by value: entry v is the name of value v ("" where no name has
// that value), as component fields keep them. Values must be 0 or more.
template <NamedEnum E>
std::vector<std::string> EnumNamesByValue() {
    std::vector<std::string> names;
    for (const auto& [member, name] : EnumNames<E>::Members) {
        auto index = static_cast<std::size_t>(static_cast<std::int64_t>(member));
        if (index >= names.size())
            names.resize(index + 1);
        if (names[index].empty())
            names[index] = name;
    }
    return names;
}

}  // namespace Vorn
