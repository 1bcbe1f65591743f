/*
 * Turns the registered fields of a component type into getter and setter entries of its script
 * class. AddComponentFields finds the type in the registry and adds one closure of each kind per
 * field. A read wraps the field's Variant in FieldResult, which is pushed by the type it holds; a
 * write carries the stack index in FieldArgument until ValueAt converts it by the field's
 * FieldType. Lists and records recurse both ways, through PushVariant when read and ValueAt when
 * written.
 */
#include <lua.hpp>

#include <string>
#include <typeindex>

#include "base/Exceptions.h"
#include "binding/Registration.h"
#include "binding/Stack.h"
#include "engine/Component.h"
#include "engine/content/ComponentRegistry.h"

// The script side of the component registry: a registered type's fields as
// properties of its script class, read and written through the field's own
// getter and setter, with the value converted by the field's kind.
namespace Vorn::Script::Binding {

namespace {

using Engine::FieldInfo;
using Engine::FieldType;
using Engine::Variant;

void PushVariant(lua_State* L, const Variant& value);

// A registered field's value as a script reads it.
struct FieldResult {
    Variant value;
};

// The script value of a property assignment, converted once the field is known.
struct FieldArgument {
    // Only the state and index are kept, so this is usable only while the setter's arguments are
    // still on the stack.
    lua_State* L;
    int index;
};

void PushList(lua_State* L, const Engine::VariantList& list) {
    lua_createtable(L, static_cast<int>(list.size()), 0);
    for (std::size_t i = 0; i < list.size(); ++i) {
        PushVariant(L, list[i]);
        // Lua lists count from 1, so entry 0 goes to key 1. An entry pushed as nil leaves a hole,
        // and later entries keep their own keys.
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
}

void PushRecord(lua_State* L, const Engine::VariantRecord& record) {
    lua_createtable(L, 0, static_cast<int>(record.size()));
    for (const auto& entry : record) {
        PushVariant(L, entry.value);
        lua_setfield(L, -2, entry.name.c_str());
    }
}

void PushVariant(lua_State* L, const Variant& value) {
    std::visit(
        [L](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            // A tree reference has no script form here, so it reads as nil just as an empty value
            // does.
            if constexpr (std::is_same_v<V, std::monostate> ||
                          std::is_same_v<V, Engine::TreeReference>) {
                lua_pushnil(L);
            } else if constexpr (std::is_same_v<V, Engine::VariantList>) {
                PushList(L, v);
            } else if constexpr (std::is_same_v<V, Engine::VariantRecord>) {
                PushRecord(L, v);
            } else {
                Stack<V>::Push(L, v);
            }
        },
        value.value);
}

Variant ValueAt(lua_State* L, int index, FieldType type, const FieldInfo& field);

Variant ListAt(lua_State* L, int index, const FieldInfo& field) {
    // Assigning nil gives an empty list. RecordAt has no such case and raises a type error for
    // nil.
    if (lua_isnoneornil(L, index))
        return Engine::VariantList{};
    if (!lua_istable(L, index))
        ThrowTypeError(L, index, "table");
    // The loop pushes entries, which would shift a relative index. With 5 slots in use, -1 becomes
    // 5 - 1 + 1 = 5.
    index = index < 0 ? lua_gettop(L) + index + 1 : index;
    Engine::VariantList list;
    int count = static_cast<int>(lua_objlen(L, index));
    for (int i = 1; i <= count; ++i) {
        lua_rawgeti(L, index, i);
        // The kind comes from elementType, but the list's own field goes along, so its objectType
        // or recordFields describe the entries.
        list.push_back(ValueAt(L, lua_gettop(L), field.elementType, field));
        lua_pop(L, 1);
    }
    return list;
}

Variant RecordAt(lua_State* L, int index, const FieldInfo& field) {
    if (!lua_istable(L, index))
        ThrowTypeError(L, index, "table");
    Engine::VariantRecord record;
    for (const FieldInfo& member : field.recordFields) {
        lua_getfield(L, index, member.name.c_str());
        // A member the table leaves out stays out of the record instead of getting a default. Keys
        // that recordFields does not name are never looked up.
        if (!lua_isnil(L, -1))
            record.push_back({member.name, ValueAt(L, lua_gettop(L), member.type, member)});
        lua_pop(L, 1);
    }
    return record;
}

Variant ValueAt(lua_State* L, int index, FieldType type, const FieldInfo& field) {
    switch (type) {
        case FieldType::Bool:
            return Stack<bool>::Check(L, index);
        // An enum is read as a plain integer, with no test here that the number is one of its
        // values.
        case FieldType::Int:
        case FieldType::Enum:
            return Stack<std::int64_t>::Check(L, index);
        case FieldType::Float:
            return Stack<double>::Check(L, index);
        case FieldType::String:
            return Stack<std::string>::Check(L, index);
        case FieldType::Vector2:
            return Stack<Engine::Vector2>::Check(L, index);
        case FieldType::Vector3:
            return Stack<Engine::Vector3>::Check(L, index);
        case FieldType::Vector4:
            return Stack<Engine::Vector4>::Check(L, index);
        case FieldType::Quaternion:
            return Stack<Engine::Quaternion>::Check(L, index);
        case FieldType::Color:
            return Stack<Engine::Color>::Check(L, index);
        case FieldType::Rect:
            return Stack<Engine::Rect>::Check(L, index);
        case FieldType::Object: {
            auto object = Stack<std::shared_ptr<Engine::Object>>::Check(L, index);
            // Check takes any Object, so the class the field wants is tested here. A null object
            // skips the test and is returned as it is.
            if (object && field.objectType && !field.objectType->IsInstance(*object))
                ThrowTypeError(L, index, field.objectType->name());
            return object;
        }
        case FieldType::List:
            return ListAt(L, index, field);
        case FieldType::Record:
            return RecordAt(L, index, field);
    }
    throw InvalidOperationException("unknown field kind");
}

}  // namespace

template <>
struct Stack<FieldResult> {
    static void Push(lua_State* L, const FieldResult& result) { PushVariant(L, result.value); }
};

// Accepts any value, because the kind to check against is known only inside the setter closure. A
// wrong type is therefore raised by ValueAt.
template <>
struct Stack<FieldArgument> {
    static FieldArgument Check(lua_State* L, int index) { return {L, index}; }
    static bool Is(lua_State*, int) { return true; }
};

namespace Detail {

void AddComponentFields(ClassTables& tables, std::type_index type) {
    const Engine::ComponentTypeInfo* info = Engine::ComponentRegistry::Instance().Find(type);
    if (!info) {
        throw InvalidOperationException("'" + tables.fullName +
                                        "' is not a registered component type");
    }
    for (const FieldInfo& field : info->fields) {
        // The closures hold a pointer to the registry's FieldInfo, not a copy, so info->fields
        // must neither move nor be freed while the class is in use.
        const FieldInfo* described = &field;
        tables.fieldGetters[field.name].push_back(Entry(
            field.name,
            [described](const Engine::Component& self) {
                return FieldResult{described->get(self)};
            },
            true));
        tables.fieldSetters[field.name].push_back(Entry(
            field.name,
            [described](Engine::Component& self, FieldArgument value) {
                described->set(self, ValueAt(value.L, value.index, described->type, *described));
            },
            true));
    }
}

}  // namespace Detail

}  // namespace Vorn::Script::Binding
