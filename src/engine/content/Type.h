#pragma once

#include <string>
#include <type_traits>
#include <typeinfo>

#include "engine/Object.h"

namespace Engine {

// A runtime description of an engine class, as loaders take it ("load this path
// as a Sprite") and scripts pass it. Type::Of<T>() gives one descriptor per
// class; a class names its parent with `using BaseType = Parent;` so that
// IsAssignableFrom can answer without an instance. Any thread (descriptors are
// immutable once made).
class Type {
public:
    template <class T>
    static const Type& Of();

    // "Texture2D", "Sprite", "GameObject"...
    const std::string& name() const { return _name; }
    const Type* base() const { return _base; }
    // True when `object` is of this class or one derived from it.
    bool IsInstance(const Object& object) const { return _isInstance(object); }
    // True when a value of class `other` can stand where this class is asked for.
    bool IsAssignableFrom(const Type& other) const;

    bool operator==(const Type& other) const { return this == &other; }

private:
    using InstanceTest = bool (*)(const Object&);
    Type(std::string name, const Type* base, InstanceTest isInstance)
        : _name(std::move(name)), _base(base), _isInstance(isInstance) {}

    template <class T>
    static const Type* BaseOf();
    static std::string ShortName(const std::type_info& type);

    std::string _name;
    const Type* _base;
    InstanceTest _isInstance;
};

// Prefabs stand in for scene objects wherever a "GameObject" is asked for (the
// engine keeps prefabs apart from live objects; scripts see both as one kind).
bool IsSceneObjectLike(const Object& object);

template <class T>
const Type* Type::BaseOf() {
    if constexpr (requires { typename T::BaseType; }) {
        return &Of<typename T::BaseType>();
    } else if constexpr (std::is_same_v<T, Object>) {
        return nullptr;
    } else {
        return &Of<Object>();
    }
}

class SceneObject;

template <class T>
const Type& Type::Of() {
    static_assert(std::is_base_of_v<Object, T> || std::is_same_v<Object, T>);
    static const Type type(ShortName(typeid(T)), BaseOf<T>(), [](const Object& object) {
        if constexpr (std::is_same_v<T, SceneObject>) {
            return IsSceneObjectLike(object);
        } else if constexpr (std::is_same_v<T, Object>) {
            (void)object;
            return true;
        } else {
            return dynamic_cast<const T*>(&object) != nullptr;
        }
    });
    return type;
}

}  // namespace Engine
