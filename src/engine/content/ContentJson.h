#pragma once

// Internal to the engine's content code: the JSON reader it parses content
// files with (key order kept, so fields apply in file order). Not for headers
// that other layers include.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/Exceptions.h"

namespace Engine::ContentJson {

using Json = nlohmann::ordered_json;

// Nesting deeper than this is refused (prefab trees, fuzzed input).
constexpr int MAX_DEPTH = 64;

// Parses `text`; raises FormatException "<what>: <reason>" for bad JSON or
// nesting deeper than MAX_DEPTH + 16.
Json Parse(std::string_view text, const std::string& what);
Json Parse(std::span<const std::uint8_t> bytes, const std::string& what);

inline Vorn::FormatException Error(const std::string& what, const std::string& why) {
    return Vorn::FormatException(what + ": " + why);
}

// A member of an object of the given kind, or the default when absent;
// FormatException when it has another kind.
std::string String(const Json& object, const char* key, const std::string& what,
                   std::string fallback = {});
bool Bool(const Json& object, const char* key, const std::string& what, bool fallback);
std::int64_t Int(const Json& object, const char* key, const std::string& what,
                 std::int64_t fallback);
// The member as an array (empty when absent).
const Json& Array(const Json& object, const char* key, const std::string& what);

}  // namespace Engine::ContentJson
