#pragma once

// The names of an enumeration's values, for the code that shows or parses them
// (VornUtil, the script binding). C++ keeps no names at run time, so each
// enumeration that needs them declares them once, beside its definition:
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

}  // namespace Vorn
