#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

// A map keyed by strings that is looked up by string view, without making a
// string for each lookup.
namespace Vorn {

struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const {
        return std::hash<std::string_view>{}(key);
    }
};

template <class Value>
using StringMap = std::unordered_map<std::string, Value, StringHash, std::equal_to<>>;

}  // namespace Vorn
