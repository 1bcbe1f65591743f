/*
 * Reads, prints and compares the tagged value that a Variant holds. The As methods test which
 * alternative is active and either return its content or throw the exception built by CastError,
 * whose text comes from Variant::ToString. Member goes through AsRecord, so it fails in the same
 * way on a value that is no record. ToString calls itself for the elements of lists and records,
 * so nested values print in full. Nothing here changes the value.
 */
#include "engine/content/Variant.h"

#include <cmath>
#include <sstream>

#include "base/Exceptions.h"

namespace Engine {

const char* ToString(FieldType type) {
    switch (type) {
        case FieldType::Bool: return "Bool";
        case FieldType::Int: return "Int";
        case FieldType::Float: return "Float";
        case FieldType::String: return "String";
        case FieldType::Vector2: return "Vector2";
        case FieldType::Vector3: return "Vector3";
        case FieldType::Vector4: return "Vector4";
        case FieldType::Quaternion: return "Quaternion";
        case FieldType::Color: return "Color";
        case FieldType::Rect: return "Rect";
        case FieldType::Enum: return "Enum";
        case FieldType::Object: return "Object";
        case FieldType::List: return "List";
        case FieldType::Record: return "Record";
    }
    // Reached when the enum holds a number that matches no enumerator, for example after a cast
    // from an integer.
    return "Unknown";
}

namespace {
// Returns the exception instead of throwing it, so each caller has a visible throw as its last
// statement and needs no return value after it.
Vorn::InvalidCastException CastError(const Variant& v, const char* wanted) {
    return Vorn::InvalidCastException("The value " + v.ToString() + " is not " + wanted + ".");
}
}  // namespace

bool Variant::IsNull() const {
    if (Is<std::monostate>()) return true;
    // An object pointer is judged by Object::IsNull, so a value can count as null while its active
    // alternative is still the object one.
    if (auto* object = std::get_if<std::shared_ptr<Object>>(&value)) return Object::IsNull(*object);
    return false;
}

bool Variant::AsBool() const {
    if (auto* v = std::get_if<bool>(&value)) return *v;
    throw CastError(*this, "a boolean");
}

std::int64_t Variant::AsInt() const {
    if (auto* v = std::get_if<std::int64_t>(&value)) return *v;
    if (auto* v = std::get_if<double>(&value)) {
        // The bound lies just below 2^63 (about 9.223e18), so the cast cannot overflow; infinities
        // and NaN fail isfinite first. 3.0 gives 3, while 3.5 falls through to the exception.
        if (std::isfinite(*v) && std::trunc(*v) == *v && std::fabs(*v) < 9.2e18) return static_cast<std::int64_t>(*v);
    }
    throw CastError(*this, "an integer");
}

double Variant::AsFloat() const {
    if (auto* v = std::get_if<double>(&value)) return *v;
    // Integers beyond 2^53 in magnitude may be rounded here, as a double cannot hold them all
    // exactly.
    if (auto* v = std::get_if<std::int64_t>(&value)) return static_cast<double>(*v);
    throw CastError(*this, "a number");
}

// The reference points into this Variant, so it must not outlive it or be used after the value is
// replaced.
const std::string& Variant::AsString() const {
    if (auto* v = std::get_if<std::string>(&value)) return *v;
    throw CastError(*this, "a string");
}

std::shared_ptr<Object> Variant::AsObject() const {
    if (Is<std::monostate>()) return nullptr;
    // The pointer is returned without asking Object::IsNull, so callers that need a usable object
    // must check it themselves.
    if (auto* v = std::get_if<std::shared_ptr<Object>>(&value)) return *v;
    throw CastError(*this, "an object");
}

const VariantList& Variant::AsList() const {
    if (auto* v = std::get_if<VariantList>(&value)) return *v;
    throw CastError(*this, "a list");
}

const VariantRecord& Variant::AsRecord() const {
    if (auto* v = std::get_if<VariantRecord>(&value)) return *v;
    throw CastError(*this, "a record");
}

Variant Variant::Member(const std::string& name) const {
    // A linear search in stored order: with duplicate names the first entry wins. The result is a
    // copy, and a missing name looks the same as an entry that stores null.
    for (const auto& entry : AsRecord()) {
        if (entry.name == name) return entry.value;
    }
    return {};
}

std::string Variant::ToString() const {
    std::ostringstream out;
    auto numbers = [&out](std::initializer_list<float> values) {
        out << '[';
        bool first = true;
        for (float v : values) {
            if (!first) out << ", ";
            out << v;
            first = false;
        }
        out << ']';
    };
    // There is no final else branch, so an alternative added to Value without a branch here would
    // compile and print nothing.
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                out << "null";
            } else if constexpr (std::is_same_v<T, bool>) {
                out << (v ? "true" : "false");
            } else if constexpr (std::is_same_v<T, std::int64_t> || std::is_same_v<T, double>) {
                // The stream's default precision keeps six significant digits of a double, so
                // 1234567.0 prints as 1.23457e+06; integers print in full.
                out << v;
            } else if constexpr (std::is_same_v<T, std::string>) {
                // Quotes inside the string are not escaped, so the text cannot be parsed back
                // reliably.
                out << '"' << v << '"';
            } else if constexpr (std::is_same_v<T, Vector2>) {
                numbers({v.x, v.y});
            } else if constexpr (std::is_same_v<T, Vector3>) {
                numbers({v.x, v.y, v.z});
            } else if constexpr (std::is_same_v<T, Vector4> || std::is_same_v<T, Quaternion>) {
                numbers({v.x, v.y, v.z, v.w});
            } else if constexpr (std::is_same_v<T, Color>) {
                numbers({v.r, v.g, v.b, v.a});
            } else if constexpr (std::is_same_v<T, Rect>) {
                numbers({v.x, v.y, v.width, v.height});
            } else if constexpr (std::is_same_v<T, std::shared_ptr<Object>>) {
                out << (Object::IsNull(v) ? std::string("null") : v->ToString());
            } else if constexpr (std::is_same_v<T, VariantList>) {
                out << '[';
                for (std::size_t i = 0; i < v.size(); ++i) out << (i ? ", " : "") << v[i].ToString();
                out << ']';
            } else if constexpr (std::is_same_v<T, VariantRecord>) {
                out << '{';
                for (std::size_t i = 0; i < v.size(); ++i) out << (i ? ", " : "") << v[i].name << ": " << v[i].value.ToString();
                out << '}';
            } else if constexpr (std::is_same_v<T, TreeReference>) {
                out << "ref '" << v.path << "'" << (v.component.empty() ? "" : " " + v.component);
            }
        },
        value);
    return out.str();
}

// The active alternatives must match before contents are compared: integer 1 differs from float
// 1.0, and an empty object pointer differs from the default null. Objects compare by pointer, not
// by content.
bool Variant::operator==(const Variant& other) const { return value == other.value; }

}  // namespace Engine
