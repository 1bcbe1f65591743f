/*
 * Parses JSON into an order-keeping tree and reads typed members from it. Parse checks the nesting
 * depth before it calls the library, and turns the library's errors into FormatException. The
 * member readers share one rule: an absent key gives the default, while a present value of the
 * wrong kind, an explicit null included, raises an error naming the key.
 */
#include "engine/content/ContentJson.h"

namespace Engine::ContentJson {

namespace {

// Rejects deep nesting before the tree is built (the parser itself recurses).
void CheckDepth(std::string_view text, const std::string& what) {
    int depth = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        // Brackets inside strings do not nest. The escape flag keeps a \" from ending the string
        // early, so in "a\"[" the bracket is not counted.
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // The limit is 64 * 2 + 16 = 144 open brackets; the 145th raises.
            if (++depth > MAX_DEPTH * 2 + 16)
                throw Error(what, "nesting is too deep");
        } else if (c == ']' || c == '}') {
            // Stray closers may take the count below zero; the parser rejects such text at the
            // first of them.
            --depth;
        }
    }
}

}  // namespace

Json Parse(std::string_view text, const std::string& what) {
    // Drops a UTF-8 byte order mark. The casts matter where char is signed, since a negative value
    // would not equal 0xEF.
    if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
        static_cast<unsigned char>(text[1]) == 0xBB &&
        static_cast<unsigned char>(text[2]) == 0xBF) {
        text.remove_prefix(3);
    }
    CheckDepth(text, what);
    try {
        return Json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        throw Error(what, std::string("not valid JSON (") + e.what() + ")");
    }
}

Json Parse(std::span<const std::uint8_t> bytes, const std::string& what) {
    return Parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), what);
}

std::string String(const Json& object, const char* key, const std::string& what,
                   std::string fallback) {
    auto it = object.find(key);
    if (it == object.end())
        return fallback;
    if (!it->is_string())
        throw Error(what, std::string("\"") + key + "\" must be a string");
    return it->get<std::string>();
}

bool Bool(const Json& object, const char* key, const std::string& what, bool fallback) {
    auto it = object.find(key);
    if (it == object.end())
        return fallback;
    if (!it->is_boolean())
        throw Error(what, std::string("\"") + key + "\" must be true or false");
    return it->get<bool>();
}

std::int64_t Int(const Json& object, const char* key, const std::string& what,
                 std::int64_t fallback) {
    auto it = object.find(key);
    if (it == object.end())
        return fallback;
    // A number written as 3.0 is a floating-point value to the parser and is refused.
    if (!it->is_number_integer())
        throw Error(what, std::string("\"") + key + "\" must be an integer");
    return it->get<std::int64_t>();
}

const Json& Array(const Json& object, const char* key, const std::string& what) {
    // Shared by all calls, so a reference to it can be returned for an absent key. Otherwise the
    // reference points into `object` and lasts no longer than it.
    static const Json empty = Json::array();
    auto it = object.find(key);
    if (it == object.end())
        return empty;
    if (!it->is_array())
        throw Error(what, std::string("\"") + key + "\" must be an array");
    return *it;
}

}  // namespace Engine::ContentJson
