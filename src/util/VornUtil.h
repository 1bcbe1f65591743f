#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "base/EnumNames.h"
#include "base/Exceptions.h"

// Enumeration names (from the EnumNames registration) with a per-type cache, and
// removal of repeated list entries. Main thread only: the cache is unguarded.
namespace Vorn {

class VornUtil {
public:
    // Caches value → name for E on first use. A value with two names fails with
    // the map's duplicate-key error, and E stays uncached.
    template <NamedEnum E>
    static void InitDictEnum() {
        if (EnumStringCache.contains(typeid(E))) {
            return;
        }
        std::map<std::int64_t, std::string> names;
        for (const auto& [value, name] : EnumNames<E>::Members) {
            auto [it, added] = names.emplace(ToKey(value), name);
            if (!added) {
                throw DuplicateKeyException(std::to_string(it->first));
            }
        }
        EnumStringCache.emplace(typeid(E), std::move(names));
    }

    // A value without a name (a combination of flags) fails with the map's
    // missing-key error.
    template <NamedEnum E>
    static std::string GetEnumString(E e) {
        InitDictEnum<E>();
        const auto& names = EnumStringCache.at(typeid(E));
        auto it = names.find(ToKey(e));
        if (it == names.end()) {
            throw KeyNotFoundException();
        }
        return it->second;
    }

    template <NamedEnum E>
    static std::optional<E> GetEnumValue(std::string_view eName) {
        for (const auto& [value, name] : EnumNames<E>::Members) {
            if (eName == name) {
                return value;
            }
        }
        return std::nullopt;
    }

    template <NamedEnum E>
    static bool doesEnumHaveName(std::string_view eName) {
        return GetEnumValue<E>(eName).has_value();
    }

    // Keeps the first of equal entries. Walks from the last entry down to the
    // second, dropping each that equals an entry before it.
    template <class T>
    static void StripRepeat(std::vector<T>& list) {
        for (std::size_t i = list.size(); i-- > 1;) {
            for (std::size_t j = 0; j < i; ++j) {
                if (list[j] == list[i]) {
                    list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                    break;
                }
            }
        }
    }

private:
    template <class E>
    static std::int64_t ToKey(E value) {
        return static_cast<std::int64_t>(static_cast<std::underlying_type_t<E>>(value));
    }

    static inline std::map<std::type_index, std::map<std::int64_t, std::string>> EnumStringCache;
};

}  // namespace Vorn
