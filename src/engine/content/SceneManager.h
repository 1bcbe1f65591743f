#pragma once

#include <memory>
#include <string>

#include "engine/content/AsyncOperation.h"

namespace Engine {

class Scene;

enum class LoadSceneMode { Single = 0, Additive = 1 };

// Loads scene files (.scene.json, docs/formats/scene.md) by name from the
// loaded asset bundles first and then from the app package, and unloads
// loaded scenes by name. A single-mode load replaces every loaded scene (what
// is marked DontDestroyOnLoad stays); an additive one adds a scene beside
// them. A scene's objects wake together once all of them are built. Needs a
// running player. Main thread only.
class SceneManager {
public:
    // Null (and the engine's error logged) when no loaded bundle and no
    // scene of the app package has that name, or the file cannot be read.
    static std::shared_ptr<Scene> LoadScene(const std::string& sceneName,
                                            LoadSceneMode mode = LoadSceneMode::Single);
    // The file is read on the loader thread; the scene is built when the
    // operation completes. Null (and logged) when no scene has that name.
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(
        const std::string& sceneName, LoadSceneMode mode = LoadSceneMode::Single);
    // By name, or by the path of the file a loaded scene came from (as loads
    // take it). Null when no loaded scene fits; the scene goes when the
    // operation completes.
    static std::shared_ptr<AsyncOperation> UnloadSceneAsync(const std::string& sceneName);
    static std::shared_ptr<AsyncOperation> UnloadSceneAsync(const std::shared_ptr<Scene>& scene);
    // True when a loaded bundle or the app package has a scene of that name.
    static bool CanLoad(const std::string& sceneName);

    static std::shared_ptr<Scene> GetActiveScene();
    static bool SetActiveScene(const std::shared_ptr<Scene>& scene);
    // A loaded scene by name (exact first, then ignoring case); null when none.
    static std::shared_ptr<Scene> GetSceneByName(const std::string& name);
    static int sceneCount();
    static std::shared_ptr<Scene> GetSceneAt(int index);
};

}  // namespace Engine
