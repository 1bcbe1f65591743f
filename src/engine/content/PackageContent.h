#pragma once

// Internal to the engine's content code: the app package as the resources,
// scenes and the sweep of unused assets share it.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {
class ContentArchive;
class Object;
}  // namespace Engine

namespace Engine::PackageContent {

// The app package of Application::dataPath(), opened (and indexed) on first
// use and again when the path changes; null when there is none. A package that
// cannot be opened is logged once.
std::shared_ptr<ContentArchive> Archive();

// A scene file of the app package (any entry ending ".scene.json" outside "assets/").
struct SceneEntry {
    std::string entry;  // "scenes/Town.scene.json"
    std::string name;   // "Town"
};
// By file name, or by path without extension with or without its first folder
// ("Town", "scenes/Town", "Resources/Town"), ignoring case.
std::optional<SceneEntry> FindScene(std::string_view name);

// Keeps objects that an unloaded bundle left behind until the next sweep.
void KeepLeftBehind(std::vector<std::shared_ptr<Object>> objects);

}  // namespace Engine::PackageContent
