#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "base/EnumNames.h"
#include "base/Exceptions.h"
#include "engine/Component.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"
#include "engine/content/Type.h"
#include "engine/content/Variant.h"

namespace Engine {

// One field of a registered component type: its name, the kind of value and
// how to read and write it.
struct FieldInfo {
    std::string name;
    FieldType type = FieldType::Int;
    const Type* objectType = nullptr;        // Object fields and lists of objects
    FieldType elementType = FieldType::Int;  // List fields
    std::vector<std::string> enumNames;      // Enum fields: the names of 0, 1, 2...
    std::vector<FieldInfo> recordFields;     // Record fields and lists of records: the members
                                             // (name, type and kinds; no get or set)
    std::function<Variant(const Component&)> get;
    // Raises InvalidCastException for a value of another kind.
    std::function<void(Component&, const Variant&)> set;
};

// A component type that prefabs, scenes and scripts can name.
struct ComponentTypeInfo {
    std::string name;
    const Type* type = nullptr;
    std::type_index typeIndex = typeid(void);
    bool isTransform = false;
    // Adds one to an object; empty for transforms and abstract types.
    std::function<std::shared_ptr<Component>(SceneObject&)> add;
    // Transforms: makes a new scene object that carries this transform type.
    std::function<std::shared_ptr<SceneObject>(std::string name)> create;
    std::vector<FieldInfo> fields;            // in registration order, inherited ones first
    const ComponentTypeInfo* base = nullptr;  // set by Inherit

    const FieldInfo* FindField(std::string_view fieldName) const;
};

// A member of a record: its name and kind, as FieldInfo::recordFields lists them.
FieldInfo RecordMember(std::string name, FieldType type, const Type* objectType = nullptr,
                       std::vector<std::string> enumNames = {});

template <class T>
class ComponentTypeBuilder;

// Every component type known by name: type name, factory and fields with
// getters and setters. Prefab and scene loading, the script binding and scene
// dumps all work from this one description. The core's types are registered
// when the registry is made, and each part of the engine registers its own
// through the function the assembled engine calls (EngineParts) before the
// registry's first use; each layer above registers its components from its
// start-up code (static registration objects would be dropped by the linker).
// Main thread only.
class ComponentRegistry {
public:
    static ComponentRegistry& Instance();

    // Raises DuplicateKeyException when the name or the type is registered already.
    template <class T>
    ComponentTypeBuilder<T> Register(std::string name);
    // Registers `T` unless it is registered already (for repeated start-ups).
    template <class T>
    bool TryRegister(std::string name,
                     const std::function<void(ComponentTypeBuilder<T>&)>& describe);

    const ComponentTypeInfo* Find(std::string_view name) const;
    // By the component's exact class; a class that is not registered itself
    // gives its nearest registered base only through FindFor.
    const ComponentTypeInfo* Find(const std::type_index& type) const;
    template <class T>
    const ComponentTypeInfo* Find() const {
        return Find(std::type_index(typeid(T)));
    }
    // The description of a live component: its own class, else the registered
    // class it derives from with the longest Inherit chain, else null.
    const ComponentTypeInfo* FindFor(const Component& component) const;
    const std::vector<std::unique_ptr<ComponentTypeInfo>>& types() const { return _types; }

private:
    template <class T>
    friend class ComponentTypeBuilder;
    ComponentRegistry();
    ComponentTypeInfo& Add(std::unique_ptr<ComponentTypeInfo> info);

    std::vector<std::unique_ptr<ComponentTypeInfo>> _types;
    std::unordered_map<std::string, ComponentTypeInfo*> _byName;
    std::unordered_map<std::type_index, ComponentTypeInfo*> _byType;
};

// How C++ field types map to field values.
template <class V>
struct FieldTraits;

template <>
struct FieldTraits<bool> {
    static constexpr FieldType type = FieldType::Bool;
    static Variant To(bool v) { return v; }
    static bool From(const Variant& v) { return v.AsBool(); }
};
template <class V>
requires(std::is_integral_v<V> && !std::is_same_v<V, bool>) struct FieldTraits<V> {
    static constexpr FieldType type = FieldType::Int;
    static Variant To(V v) { return v; }
    static V From(const Variant& v) { return static_cast<V>(v.AsInt()); }
};
template <class V>
requires std::is_floating_point_v<V>
struct FieldTraits<V> {
    static constexpr FieldType type = FieldType::Float;
    static Variant To(V v) { return v; }
    static V From(const Variant& v) { return static_cast<V>(v.AsFloat()); }
};
template <class V>
requires std::is_enum_v<V>
struct FieldTraits<V> {
    static constexpr FieldType type = FieldType::Enum;
    static Variant To(V v) { return static_cast<std::int64_t>(v); }
    static V From(const Variant& v) { return static_cast<V>(v.AsInt()); }
};
template <>
struct FieldTraits<std::string> {
    static constexpr FieldType type = FieldType::String;
    static Variant To(const std::string& v) { return v; }
    static std::string From(const Variant& v) { return v.AsString(); }
};
#define VORN_VALUE_FIELD(T)                                                    \
    template <>                                                                \
    struct FieldTraits<T> {                                                    \
        static constexpr FieldType type = FieldType::T;                        \
        static Variant To(T v) { return v; }                                   \
        static T From(const Variant& v) {                                      \
            if (!v.Is<T>())                                                    \
                throw Vorn::InvalidCastException("The value " + v.ToString() + \
                                                 " is not a " #T ".");         \
            return v.Get<T>();                                                 \
        }                                                                      \
    };
VORN_VALUE_FIELD(Vector2)
VORN_VALUE_FIELD(Vector3)
VORN_VALUE_FIELD(Vector4)
VORN_VALUE_FIELD(Quaternion)
VORN_VALUE_FIELD(Color)
VORN_VALUE_FIELD(Rect)
#undef VORN_VALUE_FIELD
template <class O>
struct FieldTraits<std::shared_ptr<O>> {
    static_assert(std::is_base_of_v<Object, O>);
    static constexpr FieldType type = FieldType::Object;
    static Variant To(const std::shared_ptr<O>& v) { return v; }
    static std::shared_ptr<O> From(const Variant& v) {
        auto object = v.AsObject();
        if (!object)
            return nullptr;
        auto typed = std::dynamic_pointer_cast<O>(object);
        if (!typed) {
            throw Vorn::InvalidCastException("The value " + v.ToString() + " is not a " +
                                             Type::Of<O>().name() + ".");
        }
        return typed;
    }
};
template <class E>
struct FieldTraits<std::vector<E>> {
    static constexpr FieldType type = FieldType::List;
    static Variant To(const std::vector<E>& v) {
        VariantList list;
        list.reserve(v.size());
        for (const auto& e : v)
            list.push_back(FieldTraits<E>::To(e));
        return list;
    }
    static std::vector<E> From(const Variant& v) {
        std::vector<E> out;
        for (const auto& e : v.AsList())
            out.push_back(FieldTraits<E>::From(e));
        return out;
    }
};

// Describes one component type's fields; made by ComponentRegistry::Register.
template <class T>
class ComponentTypeBuilder {
public:
    ComponentTypeBuilder(ComponentTypeInfo& info, const ComponentRegistry& registry)
        : _info(&info), _registry(&registry) {}

    // A field over a getter and a setter (`V X() const` / `void SetX(V)`, V by
    // value or const reference), members of T or of a base of T.
    template <class C, class G, class S>
    requires std::is_base_of_v<C, T> ComponentTypeBuilder& Field(std::string name,
                                                                 G (C::*getter)() const,
                                                                 void (C::*setter)(S)) {
        using V = std::decay_t<G>;
        static_assert(std::is_same_v<V, std::decay_t<S>>,
                      "getter and setter disagree on the field's type");
        FieldInfo field;
        field.name = std::move(name);
        field.type = FieldTraits<V>::type;
        Describe<V>(field);
        field.get = [getter](const Component& c) {
            return FieldTraits<V>::To((static_cast<const T&>(c).*getter)());
        };
        field.set = [setter](Component& c, const Variant& v) {
            (static_cast<T&>(c).*setter)(FieldTraits<V>::From(v));
        };
        _info->fields.push_back(std::move(field));
        return *this;
    }

    // A field over a public data member of T or of a base of T (the editor
    // fields that components keep as plain members).
    template <class C, class V>
    requires std::is_base_of_v<C, T> ComponentTypeBuilder& Field(std::string name, V C::*member) {
        FieldInfo field;
        field.name = std::move(name);
        field.type = FieldTraits<V>::type;
        Describe<V>(field);
        field.get = [member](const Component& c) {
            return FieldTraits<V>::To(static_cast<const T&>(c).*member);
        };
        field.set = [member](Component& c, const Variant& v) {
            static_cast<T&>(c).*member = FieldTraits<V>::From(v);
        };
        _info->fields.push_back(std::move(field));
        return *this;
    }

    // An enumeration field whose values 0, 1, 2... carry these names.
    template <class C, class G, class S>
    requires std::is_base_of_v<C, T> ComponentTypeBuilder& EnumField(
        std::string name, G (C::*getter)() const, void (C::*setter)(S),
        std::vector<std::string> names) {
        Field(std::move(name), getter, setter);
        _info->fields.back().type = FieldType::Enum;
        _info->fields.back().enumNames = std::move(names);
        return *this;
    }

    // An enumeration field whose names come from the enumeration's EnumNames table.
    template <class C, class G, class S>
    requires(std::is_base_of_v<C, T>&& Vorn::NamedEnum<std::decay_t<G>>)
        ComponentTypeBuilder& EnumField(std::string name, G (C::*getter)() const,
                                        void (C::*setter)(S)) {
        return EnumField(std::move(name), getter, setter,
                         Vorn::EnumNamesByValue<std::decay_t<G>>());
    }

    // A field with hand-written access (fields with no getter/setter pair).
    ComponentTypeBuilder& Field(FieldInfo field) {
        _info->fields.push_back(std::move(field));
        return *this;
    }

    // Takes over the fields of a registered base class (call first).
    template <class B>
    ComponentTypeBuilder& Inherit() {
        static_assert(std::is_base_of_v<B, T>);
        // The registry being built (the engine's own types register while it is made).
        const ComponentTypeInfo* base = _registry->Find<B>();
        if (!base)
            throw Vorn::InvalidOperationException("The base type " + Type::Of<B>().name() +
                                                  " is not registered.");
        _info->fields.insert(_info->fields.begin(), base->fields.begin(), base->fields.end());
        _info->base = base;
        return *this;
    }

    const ComponentTypeInfo& info() const { return *_info; }

private:
    template <class V>
    static void Describe(FieldInfo& field) {
        if constexpr (FieldTraits<V>::type == FieldType::Object) {
            field.objectType = &Type::Of<typename V::element_type>();
        } else if constexpr (FieldTraits<V>::type == FieldType::List) {
            using E = typename V::value_type;
            field.elementType = FieldTraits<E>::type;
            if constexpr (FieldTraits<E>::type == FieldType::Object) {
                field.objectType = &Type::Of<typename E::element_type>();
            }
        }
    }

    ComponentTypeInfo* _info;
    const ComponentRegistry* _registry;
};

// A field over hand-written access (what no getter/setter pair or member
// gives, such as a value converted on the way).
template <class T, class V>
FieldInfo CustomField(std::string name, std::function<V(const T&)> get,
                      std::function<void(T&, const V&)> set) {
    FieldInfo field;
    field.name = std::move(name);
    field.type = FieldTraits<V>::type;
    if constexpr (FieldTraits<V>::type == FieldType::Object)
        field.objectType = &Type::Of<typename V::element_type>();
    field.get = [get](const Component& c) {
        return FieldTraits<V>::To(get(static_cast<const T&>(c)));
    };
    field.set = [set](Component& c, const Variant& v) {
        set(static_cast<T&>(c), FieldTraits<V>::From(v));
    };
    return field;
}

template <class T>
ComponentTypeBuilder<T> ComponentRegistry::Register(std::string name) {
    static_assert(std::is_base_of_v<Component, T>);
    auto info = std::make_unique<ComponentTypeInfo>();
    info->name = std::move(name);
    info->type = &Type::Of<T>();
    info->typeIndex = std::type_index(typeid(T));
    if constexpr (std::is_base_of_v<Transform, T>) {
        info->isTransform = true;
        info->create = [](std::string objectName) {
            return SceneObject::Create<T>(std::move(objectName));
        };
    } else if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>) {
        info->add = [](SceneObject& object) -> std::shared_ptr<Component> {
            return object.AddComponent<T>();
        };
    }
    return ComponentTypeBuilder<T>(Add(std::move(info)), *this);
}

template <class T>
bool ComponentRegistry::TryRegister(std::string name,
                                    const std::function<void(ComponentTypeBuilder<T>&)>& describe) {
    if (Find<T>() || Find(name))
        return false;
    auto builder = Register<T>(std::move(name));
    if (describe)
        describe(builder);
    return true;
}

}  // namespace Engine
