/*
 * Loads, unloads and looks up scenes by name on behalf of the running player. A load goes through
 * Locate, which asks the loaded bundles before the app package, then reads the file's bytes and
 * passes them to Build; LoadSceneAsync does the reading in Work and the building in Integrate.
 * Build also records which file each scene came from, and UnloadSceneAsync uses that record to
 * accept a path where the scene's name does not match.
 */
#include "engine/content/SceneManager.h"

#include <optional>

#include "base/Exceptions.h"
#include "engine/Debug.h"
#include "engine/Player.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "engine/content/AssetBundle.h"
#include "engine/content/AssetReader.h"
#include "engine/content/ContentArchive.h"
#include "engine/content/PackageContent.h"
#include "engine/content/Resources.h"
#include "engine/content/SceneSerializer.h"

namespace Engine {

namespace {

// Where a scene file is: a loaded bundle's entry or one of the app package.
struct SceneSource {
    // Owning, so the bundle object stays alive between the start of an asynchronous load and its
    // Integrate.
    std::shared_ptr<AssetBundle> bundle;  // null: the app package
    std::shared_ptr<ContentArchive> archive;
    std::string entry;
    std::string name;
};

// The file each scene loaded by this manager came from, so that an unload can
// name it by path as a load can.
struct LoadedScene {
    std::weak_ptr<Scene> scene;
    std::string entry;  // without the bundle's "assets/" prefix
};
std::vector<LoadedScene>& LoadedScenes() {
    static std::vector<LoadedScene> loaded;
    return loaded;
}

// For "scenes/Town.scene.json" this accepts "scenes/Town", the full entry, and "Town", ignoring
// case. Only the first folder may be left out.
bool NamesEntry(const std::string& wanted, const std::string& entry) {
    std::string lower = ToLowerAscii(wanted);
    std::string stem = ToLowerAscii(ClassifyAssetPath(entry).stem);
    std::size_t slash = stem.find('/');
    return lower == stem || lower == ToLowerAscii(entry) ||
           (slash != std::string::npos && lower == stem.substr(slash + 1));
}

std::optional<SceneSource> Locate(const std::string& sceneName) {
    SceneSource source;
    // FindScene fills in entry and name along with the returned bundle. A bundle's scene therefore
    // hides one of the same name in the app package.
    if ((source.bundle = AssetBundle::FindScene(sceneName, source.entry, source.name))) {
        source.archive = source.bundle->archive();
        return source;
    }
    if (auto scene = PackageContent::FindScene(sceneName)) {
        source.archive = PackageContent::Archive();
        source.entry = scene->entry;
        source.name = scene->name;
        return source;
    }
    return std::nullopt;
}

void ReportMissing(const std::string& sceneName) {
    Debug::LogError("Scene '" + sceneName +
                    "' couldn't be loaded because it has not been added to the build settings or "
                    "the AssetBundle has "
                    "not been loaded.");
}

Player& RunningPlayer() {
    Player* player = Player::Current();
    if (!player)
        throw Vorn::InvalidOperationException("Scenes need a running player.");
    return *player;
}

// Builds the scene from its file's bytes; null (and logged) when the file is no scene.
std::shared_ptr<Scene> Build(const SceneSource& source, const std::vector<std::uint8_t>& bytes,
                             LoadSceneMode mode) {
    SceneSerializer::Context context;
    context.what = source.bundle
                       ? "the AssetBundle '" + source.bundle->bundleName() + "': " + source.entry
                       : source.entry;
    std::weak_ptr<AssetBundle> weakBundle = source.bundle;
    // fromBundle is kept apart from the weak pointer because an expired pointer looks the same as
    // no bundle. Without it, a reference from an unloaded bundle's scene would be looked up in
    // Resources instead of giving null.
    context.loadAsset = [weakBundle, fromBundle = static_cast<bool>(source.bundle)](
                            const std::string& path, const Type& type) {
        if (!fromBundle)
            return Resources::Load(ClassifyAssetPath(path).stem, type);
        auto bundle = weakBundle.lock();
        return Object::IsNull(bundle) ? nullptr : bundle->LoadReference(path, type);
    };
    std::vector<PrefabNode> roots;
    try {
        // Parsing comes before any call to the player, so a malformed file leaves the current
        // scenes untouched.
        roots = SceneSerializer::ParseScene(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), context);
    } catch (const std::exception& e) {
        Debug::LogError(e.what());
        return nullptr;
    }
    Player& player = RunningPlayer();
    // Taken before LoadScene so that an additive load can put it back afterwards.
    auto previous = player.activeScene();
    auto scene = player.LoadScene(source.name, mode == LoadSceneMode::Additive);
    // Pruned on each load, after the player has taken the new scene, so that scenes a single load
    // replaced do not pile up in the list.
    std::erase_if(LoadedScenes(), [](const LoadedScene& loaded) {
        auto live = loaded.scene.lock();
        return !live || !live->isLoaded();
    });
    std::string entry = source.entry;
    // A bundle's "assets/scenes/Town.scene.json" is recorded as "scenes/Town.scene.json", so
    // NamesEntry strips "scenes/" as the first folder and not "assets/".
    if (source.bundle && entry.compare(0, std::string(AssetBundle::ASSET_PREFIX).size(),
                                       AssetBundle::ASSET_PREFIX) == 0) {
        entry = entry.substr(std::string(AssetBundle::ASSET_PREFIX).size());
    }
    LoadedScenes().push_back({scene, entry});
    // The Build calls below are not told which scene to use, so the new one is made active while
    // its objects are created.
    player.SetActiveScene(scene);
    std::vector<std::shared_ptr<SceneObject>> built;
    for (const auto& root : roots)
        built.push_back(SceneSerializer::Build(root, nullptr, false));
    // Done before the roots are activated, so whatever activation runs already sees the earlier
    // active scene again.
    if (mode == LoadSceneMode::Additive && previous && previous->isLoaded())
        player.SetActiveScene(previous);
    // A separate pass, so every root's tree exists before the first is activated. built and roots
    // match by index, and the null test covers a root destroyed while an earlier one was being
    // activated.
    for (std::size_t i = 0; i < built.size(); ++i) {
        if (!Object::IsNull(built[i]))
            built[i]->SetActive(roots[i].active);
    }
    return scene;
}

class SceneLoadOperation : public AsyncOperation {
public:
    SceneLoadOperation(SceneSource source, LoadSceneMode mode)
        : _source(std::move(source)), _mode(mode) {}
    void Begin() { Start(true); }

protected:
    // Only reads bytes on the loader thread; parsing and building wait for Integrate.
    void Work() override { _bytes = _source.archive->Read(_source.entry); }
    void Integrate() override {
        if (std::exception_ptr error = workError()) {
            Debug::LogException(error);
            return;
        }
        Build(_source, _bytes, _mode);
        _bytes.clear();
        // Lets go of the bundle even if the caller keeps the finished operation.
        _source.bundle.reset();
    }

private:
    SceneSource _source;
    LoadSceneMode _mode;
    std::vector<std::uint8_t> _bytes;
};

class SceneUnloadOperation : public AsyncOperation {
public:
    explicit SceneUnloadOperation(std::shared_ptr<Scene> scene) : _scene(std::move(scene)) {}
    void Begin() { Start(false); }

protected:
    void Integrate() override {
        // Checked again because the player may have ended, or the scene been unloaded another way,
        // since the operation started.
        if (Player* player = Player::Current(); player && _scene->isLoaded())
            player->UnloadScene(_scene);
    }

private:
    std::shared_ptr<Scene> _scene;
};

}  // namespace

std::shared_ptr<Scene> SceneManager::LoadScene(const std::string& sceneName, LoadSceneMode mode) {
    // Called for its exception alone: without a player the load fails before any lookup.
    RunningPlayer();
    auto source = Locate(sceneName);
    if (!source) {
        ReportMissing(sceneName);
        return nullptr;
    }
    std::vector<std::uint8_t> bytes;
    try {
        bytes = source->archive->Read(source->entry);
    } catch (const std::exception& e) {
        Debug::LogException(e);
        return nullptr;
    }
    return Build(*source, bytes, mode);
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& sceneName,
                                                             LoadSceneMode mode) {
    RunningPlayer();
    auto source = Locate(sceneName);
    // A missing scene gives null and not a failed operation, so callers have to test the result
    // before waiting on it.
    if (!source) {
        ReportMissing(sceneName);
        return nullptr;
    }
    auto operation = std::make_shared<SceneLoadOperation>(std::move(*source), mode);
    operation->Begin();
    return operation;
}

std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(const std::string& sceneName) {
    // The scene's own name is tried first. "scenes/Town" matches no scene named "Town", so it is
    // found through the recorded files below, where the earliest loaded match wins.
    if (auto scene = GetSceneByName(sceneName))
        return UnloadSceneAsync(scene);
    for (const auto& loaded : LoadedScenes()) {
        auto scene = loaded.scene.lock();
        if (scene && scene->isLoaded() && NamesEntry(sceneName, loaded.entry))
            return UnloadSceneAsync(scene);
    }
    return nullptr;
}

std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(
    const std::shared_ptr<Scene>& scene) {
    if (!scene || !scene->isLoaded())
        return nullptr;
    auto operation = std::make_shared<SceneUnloadOperation>(scene);
    operation->Begin();
    return operation;
}

bool SceneManager::CanLoad(const std::string& sceneName) {
    // Only looks for the file without reading it, so a load can still fail on damaged content.
    return Locate(sceneName).has_value();
}

std::shared_ptr<Scene> SceneManager::GetActiveScene() {
    Player* player = Player::Current();
    return player ? player->activeScene() : nullptr;
}

bool SceneManager::SetActiveScene(const std::shared_ptr<Scene>& scene) {
    Player* player = Player::Current();
    // The scene for objects that outlive loads is refused as the active one.
    if (!player || !scene || !scene->isLoaded() || scene == player->dontDestroyOnLoadScene())
        return false;
    player->SetActiveScene(scene);
    return true;
}

std::shared_ptr<Scene> SceneManager::GetSceneByName(const std::string& name) {
    Player* player = Player::Current();
    if (!player)
        return nullptr;
    // An exact match anywhere beats one that differs in case: with "town" and "Town" loaded in
    // that order, asking for "Town" gives the second.
    for (const auto& scene : player->scenes()) {
        if (scene->name() == name)
            return scene;
    }
    std::string lower = ToLowerAscii(name);
    for (const auto& scene : player->scenes()) {
        if (ToLowerAscii(scene->name()) == lower)
            return scene;
    }
    return nullptr;
}

int SceneManager::sceneCount() {
    Player* player = Player::Current();
    return player ? static_cast<int>(player->scenes().size()) : 0;
}

std::shared_ptr<Scene> SceneManager::GetSceneAt(int index) {
    Player* player = Player::Current();
    // Having no player raises the same exception as a bad index, whereas sceneCount reports 0 in
    // that case.
    if (!player || index < 0 || index >= sceneCount())
        throw Vorn::ArgumentOutOfRangeException("index");
    return player->scenes()[static_cast<std::size_t>(index)];
}

}  // namespace Engine
