#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "engine/Color.h"
#include "engine/Object.h"
#include "engine/Quaternion.h"
#include "engine/Rect.h"
#include "engine/Vector2.h"
#include "engine/Vector3.h"
#include "engine/Vector4.h"

namespace Engine {

// The kinds of value a registered component field holds.
// A Record is a small object of named values (an entry of a list of records,
// as a window's declared elements are).
enum class FieldType {
    Bool,
    Int,
    Float,
    String,
    Vector2,
    Vector3,
    Vector4,
    Quaternion,
    Color,
    Rect,
    Enum,
    Object,
    List,
    Record
};
const char* ToString(FieldType type);

struct Variant;
using VariantList = std::vector<Variant>;
struct RecordEntry;
// Named values in the order the file or the getter gives them.
using VariantRecord = std::vector<RecordEntry>;

// A reference to an object of a tree being built from a prefab or scene file:
// the path of names from the tree's root ("" for the root itself) and,
// optionally, the name of one of its component types.
struct TreeReference {
    std::string path;
    std::string component;
    bool operator==(const TreeReference&) const = default;
};

// One field value, as component fields are read and written by prefab loading,
// the script binding and scene dumps. Main thread only (it may hold objects).
struct Variant {
    using Value = std::variant<std::monostate, bool, std::int64_t, double, std::string, Vector2,
                               Vector3, Vector4, Quaternion, Color, Rect, std::shared_ptr<Object>,
                               VariantList, TreeReference, VariantRecord>;
    Value value;

    // The constructors that build `value` are defined below RecordEntry: they
    // need the record type complete, which it cannot be inside Variant.
    Variant();
    Variant(std::nullptr_t);
    Variant(bool v);
    template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) Variant(T v);
    template <class T>
    requires std::is_floating_point_v<T> Variant(T v);
    Variant(const char* v);
    Variant(std::string v);
    Variant(Vector2 v);
    Variant(Vector3 v);
    Variant(Vector4 v);
    Variant(Quaternion v);
    Variant(Color v);
    Variant(Rect v);
    template <class T>
    requires std::is_base_of_v<Object, T> Variant(std::shared_ptr<T> v);
    Variant(VariantList v);
    Variant(TreeReference v);
    Variant(VariantRecord v);

    bool IsNull() const;
    template <class T>
    bool Is() const {
        return std::holds_alternative<T>(value);
    }
    template <class T>
    const T& Get() const {
        return std::get<T>(value);
    }

    // Conversions fields use; each raises InvalidCastException when the value
    // is of another kind (an integer reads as a float, a float with no
    // fraction as an integer; null reads as a null object).
    bool AsBool() const;
    std::int64_t AsInt() const;
    double AsFloat() const;
    const std::string& AsString() const;
    std::shared_ptr<Object> AsObject() const;
    const VariantList& AsList() const;
    const VariantRecord& AsRecord() const;
    // A record's value of that name; null when the record has none.
    Variant Member(const std::string& name) const;

    // "null", "true", "3", "[1, 2, 3]", "name (Type)"...: for messages and dumps.
    std::string ToString() const;
    bool operator==(const Variant& other) const;
};

struct RecordEntry {
    std::string name;
    Variant value;
    bool operator==(const RecordEntry&) const = default;
};

inline Variant::Variant() = default;
inline Variant::Variant(std::nullptr_t) {}
inline Variant::Variant(bool v) : value(v) {}
template <class T>
requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) Variant::Variant(T v)
    : value(static_cast<std::int64_t>(v)) {}
template <class T>
requires std::is_floating_point_v<T> Variant::Variant(T v) : value(static_cast<double>(v)) {}
template <class T>
requires std::is_base_of_v<Object, T> Variant::Variant(std::shared_ptr<T> v)
    : value(std::static_pointer_cast<Object>(std::move(v))) {}
inline Variant::Variant(const char* v) : value(std::string(v)) {}
inline Variant::Variant(std::string v) : value(std::move(v)) {}
inline Variant::Variant(Vector2 v) : value(v) {}
inline Variant::Variant(Vector3 v) : value(v) {}
inline Variant::Variant(Vector4 v) : value(v) {}
inline Variant::Variant(Quaternion v) : value(v) {}
inline Variant::Variant(Color v) : value(v) {}
inline Variant::Variant(Rect v) : value(v) {}
inline Variant::Variant(VariantList v) : value(std::move(v)) {}
inline Variant::Variant(TreeReference v) : value(std::move(v)) {}
inline Variant::Variant(VariantRecord v) : value(std::move(v)) {}

}  // namespace Engine
