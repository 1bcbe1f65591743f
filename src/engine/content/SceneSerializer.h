#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/Prefab.h"

namespace Engine {

class Scene;
class SceneObject;
class Transform;
class Type;

// Reads prefab and scene files into PrefabNode trees, builds live scene objects
// from them, copies live trees (Object::Instantiate) and writes dumps, all
// through the component registry. The file format is in docs/formats/prefab.md.
// Main thread only.
class SceneSerializer {
public:
    struct Context {
        // Names the file in messages ("resources/UI/Window.prefab.json").
        std::string what;
        // The root's name when the file gives none.
        std::string rootName = "GameObject";
        // Loads an asset a field names by its path in the content tree; null when missing.
        std::function<std::shared_ptr<Object>(const std::string& path, const Type& type)> loadAsset;
    };

    // Raise FormatException "<what>: <reason>" for a file that is not a prefab
    // or scene; problems local to one component or field are logged and skipped.
    static PrefabNode ParsePrefab(std::string_view json, const Context& context);
    static std::vector<PrefabNode> ParseScene(std::string_view json, const Context& context);

    // Builds a tree under `parent` (or at the root of the active scene). With
    // `activate` false the root stays inactive (activeSelf false) whatever the
    // file says, so that several roots can wake together.
    static std::shared_ptr<SceneObject> Build(const PrefabNode& node,
                                              const std::shared_ptr<Transform>& parent,
                                              bool activate = true);
    // Brings a live tree built from `before` up to `after`, a new version of its
    // prefab, in place: what the new version changes (tags, layers, active and
    // enabled flags, field values) is set on the live objects, objects and
    // components it adds are built, and ones it drops are destroyed. What it
    // leaves as it was keeps what the game made of it, and a field it no
    // longer names keeps its value. Objects are matched by name, components by
    // type, each by its place among its namesakes.
    static void Update(SceneObject& instance, const PrefabNode& before, const PrefabNode& after);
    // A copy of a live tree: registered components with their field values;
    // references into the tree point into the copy.
    static std::shared_ptr<SceneObject> Clone(const SceneObject& original,
                                              const std::shared_ptr<Transform>& parent);

    // The tree (or every root of the scene) in the prefab/scene file form.
    static std::string Dump(const SceneObject& object);
    static std::string Dump(const Scene& scene);
};

}  // namespace Engine
