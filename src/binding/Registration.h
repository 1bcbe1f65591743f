#pragma once

#include <lua.hpp>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "base/EnumNames.h"
#include "binding/Invoke.h"
#include "binding/ScriptInventory.h"

namespace Vorn::Script::Binding {

template <class T>
class ClassBuilder;

// Registration of native functions, classes and enums into a state, under a
// module path of nested tables ("Vorn.Framework.Asset" makes
// Vorn.Framework.Asset.<Name>). Layers use it from their ScriptExports.cpp:
//
//   state.Module("Vorn.Framework.Asset")
//       .Class<BundleAssetRef>("BundleAssetRef")
//           .Base<IAssetRef>()
//           .Constructor<std::string>()
//           .Method("Retain", &BundleAssetRef::Retain)
//           .Property("RefCount", &BundleAssetRef::RefCount)
//       .End();
//
// A base must be registered before the classes deriving from it. Main thread only.
class ModuleBuilder {
public:
    ModuleBuilder(lua_State* L, std::string path) : _L(L), _path(std::move(path)) {}

    lua_State* L() const { return _L; }
    const std::string& Path() const { return _path; }
    std::string FullName(const std::string& name) const {
        return _path.empty() ? name : _path + "." + name;
    }
    // Pushes the module's table, making the missing tables along the path.
    void PushTable() const;

    // A function of the module; several callables make one function that picks
    // the first whose parameters accept the arguments.
    template <class... F>
    ModuleBuilder& Function(const std::string& name, F... overloads);
    // A plain value under `name`.
    template <class V>
    ModuleBuilder& Value(const std::string& name, const V& value);
    // A table of named numbers.
    template <class E>
    ModuleBuilder& Enum(const std::string& name,
                        std::initializer_list<std::pair<const char*, E>> values);

    // The same from the enumeration's EnumNames table.
    template <Vorn::NamedEnum E>
    ModuleBuilder& Enum(const std::string& name);

    template <class T>
    ClassBuilder<T> Class(const std::string& name);

    // Pushes a function made of the overloads, as Function does.
    template <class... F>
    void PushOverloads(const std::string& name, bool method, F... overloads) const;

private:
    lua_State* _L;
    std::string _path;
};

namespace Detail {

// A pending member: how to push its function and how to test its arguments.
struct MemberEntry {
    std::function<void(lua_State*)> push;
    MatchFunction match;
    bool method;
};

// What ClassBuilder hands the non-template part to build the tables.
struct ClassTables {
    std::string name;
    std::string fullName;
    ClassInfo* info;
    std::vector<const ClassInfo*> bases;
    std::map<std::string, std::vector<MemberEntry>> methods, getters, setters, statics,
        staticGetters, staticSetters, metamethods;
    // The registered component fields (ComponentRegistry) of the class: they
    // fill only the property names that neither the class nor a base declares.
    std::map<std::string, std::vector<MemberEntry>> fieldGetters, fieldSetters;
    std::vector<MemberEntry> constructors;
    bool equality = false;
};

// Fills tables.fieldGetters/fieldSetters from the component registry's
// description of `type`; raises InvalidOperationException when it has none.
void AddComponentFields(ClassTables& tables, std::type_index type);

void BuildClass(lua_State* L, const ModuleBuilder& module, ClassTables& tables);

template <class E>
double NumberOf(E value) {
    if constexpr (std::is_enum_v<E>)
        return static_cast<double>(static_cast<std::underlying_type_t<E>>(value));
    else
        return static_cast<double>(value);
}
void PushEntries(lua_State* L, const std::string& name, std::vector<MemberEntry>& entries);
void RequireRegistered(lua_State* L, const ClassInfo* base, const std::string& derived);

template <class F>
MemberEntry Entry(std::string name, F f, bool method) {
    return MemberEntry{[name = std::move(name), f = std::move(f), method](lua_State* L) {
                           PushFunction(L, name, f, method);
                       },
                       &Matches<F>, method};
}

}  // namespace Detail

template <class T>
class ClassBuilder {
public:
    ClassBuilder(ModuleBuilder& module, std::string name) : _module(module) {
        _tables.name = name;
        _tables.fullName = module.FullName(name);
        _tables.info = &ClassOf<T>();
    }
    ClassBuilder(const ClassBuilder&) = delete;
    ~ClassBuilder() {
        if (!_done)
            Finish();
    }

    // A derived object then passes where a B is expected and has B's members.
    template <class B>
    ClassBuilder& Base() {
        static_assert(std::is_base_of_v<B, T>, "not a base class");
        Detail::RequireRegistered(_module.L(), &ClassOf<B>(), _tables.fullName);
        _bases.push_back({&ClassOf<B>(), &Upcast<T, B>});
        auto& derived = ClassOf<B>().derived;
        if (std::is_polymorphic_v<B> &&
            std::none_of(derived.begin(), derived.end(),
                         [](const auto& link) { return link.base == &ClassOf<T>(); })) {
            derived.push_back({&ClassOf<T>(), &Downcast<T, B>});
        }
        _tables.bases.push_back(&ClassOf<B>());
        return *this;
    }

    // New(args...) and Class(args...) make a shared instance.
    template <class... A>
    ClassBuilder& Constructor() {
        _tables.constructors.push_back(Detail::Entry(
            _tables.name, [](A... args) { return std::make_shared<T>(std::forward<A>(args)...); },
            false));
        return *this;
    }
    // The same with a factory returning the instance (shared or by value).
    template <class F>
    ClassBuilder& Factory(F factory) {
        _tables.constructors.push_back(Detail::Entry(_tables.name, std::move(factory), false));
        return *this;
    }

    // An instance function: a member function, or a callable whose first
    // parameter is the receiver. Several make overloads.
    template <class... F>
    ClassBuilder& Method(const std::string& name, F... overloads) {
        (_tables.methods[name].push_back(Detail::Entry(name, std::move(overloads), true)), ...);
        return *this;
    }
    template <class... F>
    ClassBuilder& StaticMethod(const std::string& name, F... overloads) {
        (_tables.statics[name].push_back(Detail::Entry(name, std::move(overloads), false)), ...);
        return *this;
    }

    // A read property: a const member function, a data member or a callable
    // taking the receiver.
    template <class G>
    ClassBuilder& Property(const std::string& name, G getter) {
        _tables.getters[name].push_back(Detail::Entry(name, Getter(getter), true));
        return *this;
    }
    // A read/write property; for a data member the same pointer serves both.
    template <class G, class S>
    ClassBuilder& Property(const std::string& name, G getter, S setter) {
        Property(name, getter);
        _tables.setters[name].push_back(Detail::Entry(name, Setter(setter), true));
        return *this;
    }
    // A property scripts can only set: a member function, or a callable taking
    // the receiver and the value. Reading it gives nil.
    template <class S>
    ClassBuilder& WriteOnlyProperty(const std::string& name, S setter) {
        _tables.setters[name].push_back(Detail::Entry(name, Setter(setter), true));
        return *this;
    }

    // The fields of T's component description (ComponentRegistry) as read/write
    // properties, so a component is described once: the properties written
    // here and those of the bases win over a field of the same name.
    ClassBuilder& RegisteredFields() {
        _registeredFields = true;
        return *this;
    }

    template <class M>
    ClassBuilder& Field(const std::string& name, M T::*member) {
        return Property(name, member, member);
    }

    template <class G>
    ClassBuilder& StaticProperty(const std::string& name, G getter) {
        _tables.staticGetters[name].push_back(Detail::Entry(name, std::move(getter), false));
        return *this;
    }
    template <class G, class S>
    ClassBuilder& StaticProperty(const std::string& name, G getter, S setter) {
        StaticProperty(name, std::move(getter));
        _tables.staticSetters[name].push_back(Detail::Entry(name, std::move(setter), false));
        return *this;
    }
    // A read-only static value.
    template <class V>
    ClassBuilder& Constant(const std::string& name, V value) {
        return StaticProperty(name, [value]() { return value; });
    }

    // a == b compares the objects (values: T's operator==) instead of the userdata.
    ClassBuilder& Equality() {
        _tables.equality = true;
        if constexpr (!Detail::SharedFromThis<T> && requires(const T& a) { a == a; }) {
            _tables.metamethods["__eq"].push_back(Detail::Entry(
                "__eq", [](const T& a, const T& b) { return a == b; }, true));
        }
        return *this;
    }
    // Instances for which the predicate fails read as nil in scripts, and a call
    // on one held from before is a script error. Inherited by derived classes.
    template <class P>
    ClassBuilder& AliveWhen(P predicate) {
        _isAlive = [predicate](void* object) { return predicate(*static_cast<const T*>(object)); };
        return *this;
    }
    template <class F>
    ClassBuilder& ToString(F f) {
        _tables.metamethods["__tostring"].push_back(
            Detail::Entry("__tostring", std::move(f), true));
        return *this;
    }
    // Any other metamethod ("__add", "__len", "__call"...).
    template <class... F>
    ClassBuilder& Metamethod(const std::string& event, F... overloads) {
        (_tables.metamethods[event].push_back(Detail::Entry(event, std::move(overloads), true)),
         ...);
        return *this;
    }

    ModuleBuilder& End() {
        if (!_done)
            Finish();
        return _module;
    }

private:
    template <class G>
    static auto Getter(G getter) {
        if constexpr (std::is_member_object_pointer_v<G>) {
            return [getter](const T& self) -> decltype(auto) { return (self.*getter); };
        } else {
            return getter;
        }
    }
    template <class S>
    static auto Setter(S setter) {
        if constexpr (std::is_member_object_pointer_v<S>) {
            using M = std::remove_cvref_t<decltype(std::declval<T&>().*setter)>;
            return [setter](T& self, M value) { self.*setter = std::move(value); };
        } else {
            return setter;
        }
    }

    void Finish() {
        _done = true;
        ClassInfo& info = *_tables.info;
        info.name = _tables.fullName;
        info.bases = _bases;
        info.isAlive = _isAlive;
        info.aliveOwner = _isAlive ? &info : nullptr;
        if (!info.isAlive) {
            for (const auto& link : _bases) {
                if (link.base->isAlive) {
                    info.aliveOwner = link.base->aliveOwner;
                    info.isAlive = [alive = link.base->isAlive, upcast = link.upcast](
                                       void* object) { return alive(upcast(object)); };
                    break;
                }
            }
        }
        RememberClass(&info);
        if (_registeredFields)
            Detail::AddComponentFields(_tables, typeid(T));
        Detail::BuildClass(_module.L(), _module, _tables);
    }

    ModuleBuilder& _module;
    Detail::ClassTables _tables;
    std::vector<ClassInfo::BaseLink> _bases;
    std::function<bool(void*)> _isAlive;
    bool _registeredFields = false;
    bool _done = false;
};

template <class T>
ClassBuilder<T> ModuleBuilder::Class(const std::string& name) {
    return ClassBuilder<T>(*this, name);
}

template <class... F>
void ModuleBuilder::PushOverloads(const std::string& name, bool method, F... overloads) const {
    std::vector<Detail::MemberEntry> entries{Detail::Entry(name, std::move(overloads), method)...};
    Detail::PushEntries(_L, name, entries);
}

template <class... F>
ModuleBuilder& ModuleBuilder::Function(const std::string& name, F... overloads) {
    PushTable();
    PushOverloads(name, false, std::move(overloads)...);
    lua_setfield(_L, -2, name.c_str());
    lua_pop(_L, 1);
    ScriptInventory::Of(_L).AddFunction(FullName(name));
    return *this;
}

template <class V>
ModuleBuilder& ModuleBuilder::Value(const std::string& name, const V& value) {
    PushTable();
    PushValue(_L, value);
    lua_setfield(_L, -2, name.c_str());
    lua_pop(_L, 1);
    ScriptInventory::Of(_L).AddValue(FullName(name));
    return *this;
}

template <class E>
ModuleBuilder& ModuleBuilder::Enum(const std::string& name,
                                   std::initializer_list<std::pair<const char*, E>> values) {
    PushTable();
    lua_createtable(_L, 0, static_cast<int>(values.size()));
    ScriptInventory::EnumEntry entry{FullName(name), {}};
    for (const auto& [key, value] : values) {
        PushValue(_L, value);
        lua_setfield(_L, -2, key);
        entry.values.emplace_back(key, Detail::NumberOf(value));
    }
    lua_setfield(_L, -2, name.c_str());
    lua_pop(_L, 1);
    ScriptInventory::Of(_L).AddEnum(std::move(entry));
    return *this;
}

template <Vorn::NamedEnum E>
ModuleBuilder& ModuleBuilder::Enum(const std::string& name) {
    PushTable();
    lua_createtable(_L, 0, static_cast<int>(std::size(Vorn::EnumNames<E>::Members)));
    ScriptInventory::EnumEntry entry{FullName(name), {}};
    for (const auto& [value, key] : Vorn::EnumNames<E>::Members) {
        PushValue(_L, value);
        lua_setfield(_L, -2, key);
        entry.values.emplace_back(key, Detail::NumberOf(value));
    }
    lua_setfield(_L, -2, name.c_str());
    lua_pop(_L, 1);
    ScriptInventory::Of(_L).AddEnum(std::move(entry));
    return *this;
}

}  // namespace Vorn::Script::Binding
