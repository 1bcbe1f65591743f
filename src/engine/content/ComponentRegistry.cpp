/*
 * Holds the descriptions of component types and finds them by name, by exact class or by the
 * nearest registered base of a live component. One list owns the descriptions, while two maps
 * index the same objects, so an entry must go into all three together. The constructor registers
 * the core types, and Instance then runs the engine's start-up step before handing the registry
 * out.
 */
#include "engine/content/ComponentRegistry.h"

#include "base/Exceptions.h"
#include "engine/Behaviour.h"
#include "engine/EngineStart.h"

namespace Engine {

const FieldInfo* ComponentTypeInfo::FindField(std::string_view fieldName) const {
    // The first match wins. Inherit puts base fields at the front, so a derived field that repeats
    // an inherited name is not found here.
    for (const auto& field : fields) {
        if (field.name == fieldName)
            return &field;
    }
    return nullptr;
}

FieldInfo RecordMember(std::string name, FieldType type, const Type* objectType,
                       std::vector<std::string> enumNames) {
    FieldInfo member;
    member.name = std::move(name);
    member.type = type;
    member.objectType = objectType;
    member.enumNames = std::move(enumNames);
    return member;
}

ComponentRegistry& ComponentRegistry::Instance() {
    static ComponentRegistry registry;
    // The parts above the core add their types before the registry's first use.
    EngineStart::Run();
    // The start-up call above is made on every call to Instance, not only on the first.
    return registry;
}

ComponentRegistry::ComponentRegistry() {
    // The engine's own types; `enabled` is shared by every behaviour.
    Register<Behaviour>("Behaviour").Field("enabled", &Behaviour::enabled, &Behaviour::SetEnabled);
    Register<Transform>("Transform")
        .Field("localPosition", &Transform::localPosition, &Transform::SetLocalPosition)
        .Field("localRotation", &Transform::localRotation, &Transform::SetLocalRotation)
        .Field("localScale", &Transform::localScale, &Transform::SetLocalScale);
}

ComponentTypeInfo& ComponentRegistry::Add(std::unique_ptr<ComponentTypeInfo> info) {
    // Both keys are tested before anything is stored, so a rejected type leaves the registry
    // unchanged.
    if (_byName.count(info->name))
        throw Vorn::DuplicateKeyException(info->name);
    if (_byType.count(info->typeIndex))
        throw Vorn::DuplicateKeyException(info->type->name());
    // Taken before the move below empties `info`. The description stays at its heap address when
    // the list grows, so the map pointers, builders and `base` links remain valid.
    ComponentTypeInfo& added = *info;
    _byName.emplace(added.name, &added);
    _byType.emplace(added.typeIndex, &added);
    _types.push_back(std::move(info));
    return added;
}

const ComponentTypeInfo* ComponentRegistry::Find(std::string_view name) const {
    auto it = _byName.find(std::string(name));
    return it == _byName.end() ? nullptr : it->second;
}

const ComponentTypeInfo* ComponentRegistry::Find(const std::type_index& type) const {
    auto it = _byType.find(type);
    return it == _byType.end() ? nullptr : it->second;
}

const ComponentTypeInfo* ComponentRegistry::FindFor(const Component& component) const {
    if (const ComponentTypeInfo* exact = Find(std::type_index(typeid(component))))
        return exact;
    // Counts Inherit links, not C++ base classes: a type registered without Inherit has depth 0
    // however deep its class is.
    auto depth = [](const ComponentTypeInfo* info) {
        int d = 0;
        for (; info->base; info = info->base)
            ++d;
        return d;
    };
    const ComponentTypeInfo* best = nullptr;
    for (const auto& info : _types) {
        if (!info->type->IsInstance(component))
            continue;
        // The strict comparison keeps the earliest registered type on a tie. With matches of depth
        // 0, 1 and 1, the first one of depth 1 is returned.
        if (!best || depth(info.get()) > depth(best))
            best = info.get();
    }
    return best;
}

}  // namespace Engine
