/*
 * Turns asset and scene paths into loaded assets and scenes, opening the bundles that hold them
 * together with their dependencies. An asynchronous request records a handle or a bundle ref as
 * loading and registers a task; the per-frame update moves finished bundles and then finished
 * assets from the loading tables to the cached ones, runs the callbacks, steps the scenes and lets
 * the collector run. Synchronous requests use the cache, drive those same checks until a pending
 * load settles, or open the file directly. Bundle tables are keyed by bundle name, asset and scene
 * tables by path.
 */
#include "asset/AssetBundleLoader.h"

#include "asset/AssetBundleLoadTask.h"
#include "asset/AssetBundleUtils.h"
#include "asset/BundleAssetLoadTask.h"
#include "asset/BundleAssetRef.h"
#include "asset/BundleRef.h"
#include "asset/DefaultBundleCollector.h"
#include "asset/SceneLoadTask.h"
#include "asset/SceneProgressTask.h"
#include "base/Exceptions.h"
#include "core/VornCore.h"
#include "core/VornException.h"
#include "engine/Debug.h"
#include "engine/content/AssetBundle.h"
#include "engine/content/AsyncOperation.h"
#include "engine/content/Resources.h"
#include "engine/content/SceneManager.h"

namespace Vorn::Framework::Asset {

namespace {

// A pending load that a synchronous call completes settles within a few
// rounds; this bound only keeps a broken state from looping for ever.
constexpr int MAX_SETTLE_ROUNDS = 100000;

}  // namespace

AssetBundleLoader::AssetBundleLoader(AssetBundleLoaderSetting setting)
    : _bundleGcStrategy(
          std::make_shared<DefaultBundleCollector>(setting.defaultBundleCollectorSetting)),
      _setting(setting) {
    // Both lists are members so that their storage is reused from frame to frame.
    completeBundleList.reserve(16);
    completeAssetList.reserve(16);
    auto hub = VornCore::Instance();
    hub->RegisterUpdate(VornCore::Callback(this, &AssetBundleLoader::Update));
    // Kept as a weak link: the loader does not hold the hub alive, and the destructor has to lock
    // it before use.
    _hub = hub;
}

AssetBundleLoader::~AssetBundleLoader() {
    if (auto hub = _hub.lock(); hub && !hub->IsDestroyed()) {
        // Built from the same object and method as the callback registered in the constructor,
        // which is how the hub is told what to remove. Without this the hub would go on calling a
        // destroyed loader.
        hub->UnRegisterUpdate(VornCore::Callback(this, &AssetBundleLoader::Update));
    }
    // Bundles and tasks point at each other (handles, dependencies, cycles in
    // the manifest); cut the links so that none of them outlives the loader.
    for (auto* cache : {&_cachedBundleDict, &_loadingBundleDict}) {
        for (auto& [name, ref] : *cache)
            ref->Detach();
    }
    for (auto& [path, ref] : _loadedSceneBundleDict)
        ref->Detach();
    for (auto& [name, task] : _bundleLoadTaskDict)
        task->Detach();
    _bundleGcStrategy->Clear();
}

// Fills in both names or throws when the path belongs to no bundle. The public requests call it
// before they change any table, so an unknown path leaves the loader as it was; a Single scene
// load, for one, fails here before the loaded scenes are let go.
void AssetBundleLoader::Resolve(const std::string& path, std::string& bundleName,
                                std::string& assetName) const {
    if (!AssetBundleUtils::TryGetAssetBundleName(path, bundleName, assetName)) {
        throw VornException("AssetFromBundleLoader:Not Found path in ab:" + path);
    }
}

// ---- asynchronous requests ----------------------------------------------------

void AssetBundleLoader::LoadAssetAsync(const std::string& path, const Engine::Type& type,
                                       AssetLoadCallback callback, std::any param) {
    _LoadAssetAsync(path, type, std::move(callback), std::move(param), LoadPriority::Normal);
}

void AssetBundleLoader::LoadAssetUrgent(const std::string& path, const Engine::Type& type,
                                        AssetLoadCallback callback, std::any param) {
    _LoadAssetAsync(path, type, std::move(callback), std::move(param), LoadPriority::High);
}

void AssetBundleLoader::_LoadAssetAsync(const std::string& path, const Engine::Type& type,
                                        AssetLoadCallback callback, std::any param,
                                        LoadPriority priority) {
    // The cache is keyed by path alone, so a cached asset is returned whatever type is asked for.
    // The callback then runs inside this call, before it returns, and not on a later frame.
    if (auto* cached = _cachedAssetDict.Find(path)) {
        AssetLoadCallbackData(std::move(callback), std::move(param)).Execute(*cached);
        return;
    }
    std::string bundleName, assetName;
    Resolve(path, bundleName, assetName);
    if (!_loadingAssetDict.ContainsKey(path)) {
        // This must come before CreateAssetBundleTask below: it puts the ref in the loading table,
        // and CheckBundleTasks drops a finished bundle task that has no ref there.
        auto bundleRef = CreateBundleRef(bundleName);
        auto pending =
            std::make_shared<BundleAssetRef>(path, bundleName, assetName, nullptr, bundleRef);
        pending->Retain();  // the loader's hold while the request is pending
        _loadingAssetDict.Add(path, pending);
    }
    std::shared_ptr<BundleAssetLoadTask> task;
    // Requests for a path that is still loading share one task and one pending handle; each of
    // them only adds its callback.
    if (auto* registered = _assetLoadTaskDict.Find(path)) {
        task = *registered;
        task->SetPriority(priority);  // the latest request wins, lower or not
        task->AddCallback(std::move(callback), std::move(param));
    } else {
        task = std::make_shared<BundleAssetLoadTask>(path, assetName, type, bundleName);
        task->AddCallback(std::move(callback), std::move(param));
        task->SetStep(LoadStep::WaitingBundle);
        task->SetPriority(priority);
        _assetLoadTaskDict.Add(path, task);
    }
    if (auto* cachedBundle = _cachedBundleDict.Find(bundleName)) {
        // A task past this step already has its request, so a repeated call must not start a
        // second one.
        if (task->Step() == LoadStep::WaitingBundle) {
            task->SetBundleRef(*cachedBundle);
            task->SetStep(LoadStep::LoadingAsset);
            task->SetRequest((*cachedBundle)->LoadAssetAsync(assetName, type));
            // The priority was first set when the task had no request yet; the same value is set
            // again now that it has one.
            task->SetPriority(task->Priority());
        }
    } else {
        CreateAssetBundleTask(bundleName);
    }
}

// Returns the one ref that stands for this bundle, cached or loading, and creates it with its
// whole dependency tree when there is none. A new ref holds no bundle yet; CheckBundleTasks fills
// it in once the file is open. The path is checked first, so a name without a file throws before a
// ref is recorded for it.
std::shared_ptr<BundleRef> AssetBundleLoader::CreateBundleRef(const std::string& abName) {
    if (AssetBundleUtils::GetAssetBundlePath(abName).empty()) {
        throw VornException("AssetBundleLoader:No Exits \"" + abName + "\"");
    }
    if (auto* cached = _cachedBundleDict.Find(abName))
        return *cached;
    if (auto* loading = _loadingBundleDict.Find(abName))
        return *loading;
    const auto& dependencies = AssetBundleUtils::GetDirectDependencies(abName);
    auto ref = BundleRef::Create(abName, nullptr, dependencies.size(), _bundleGcStrategy);
    // Recorded before the recursion, so that a dependency cycle ends here.
    _loadingBundleDict.Add(abName, ref);
    // If A needs B and B needs A, the call for A records A and asks for B; B then finds A in the
    // loading table and links to it instead of recursing again.
    for (const auto& dependency : dependencies)
        ref->AddDepBundle(CreateBundleRef(dependency));
    return ref;
}

// Registers one loading task per bundle file and links it to the tasks of its dependencies. The
// task enters the table before the recursion for the same reason as in CreateBundleRef: a cycle
// finds it registered and stops.
std::shared_ptr<AssetBundleLoadTask> AssetBundleLoader::CreateAssetBundleTask(
    const std::string& abName) {
    if (auto* registered = _bundleLoadTaskDict.Find(abName))
        return *registered;
    auto task = std::make_shared<AssetBundleLoadTask>(abName);
    _bundleLoadTaskDict.Add(abName, task);
    for (const auto& dependency : AssetBundleUtils::GetDirectDependencies(abName)) {
        // A cached bundle is already open, so there is nothing to wait for.
        if (_cachedBundleDict.ContainsKey(dependency))
            continue;
        task->AddDepTask(CreateAssetBundleTask(dependency));
    }
    return task;
}

// ---- the per-frame update -----------------------------------------------------

void AssetBundleLoader::Update() {
    // The order matters: an asset waiting for a bundle that opens in this frame can go on in the
    // same frame, and the collector runs last, when this frame's callbacks have had their chance
    // to retain what they were given.
    CheckBundleTasks();
    CheckAssetTasks();
    CheckSceneTasks();
    _bundleGcStrategy->Collect(_cachedBundleDict, _cachedAssetDict);
}

void AssetBundleLoader::UnregisterBundleTask(const std::string& name) {
    // Does nothing when no task has this name. The links are cut before removal because another
    // task may still hold this one as its dependency.
    if (auto* task = _bundleLoadTaskDict.Find(name)) {
        (*task)->Detach();
        _bundleLoadTaskDict.Remove(name);
    }
}

// Works in two passes, since the task table must not change while it is walked: the first collects
// the refs whose files are ready, the second moves them from loading to cached.
void AssetBundleLoader::CheckBundleTasks() {
    if (_bundleLoadTaskDict.Empty())
        return;
    completeBundleList.clear();
    std::vector<std::string> finishedWithoutRef;
    for (const auto& [name, task] : _bundleLoadTaskDict) {
        if (!task->IsDone())
            continue;
        auto* loading = _loadingBundleDict.Find(name);
        if (!loading) {
            // Nothing waits for this file any more (its ref went another way).
            finishedWithoutRef.push_back(name);
            continue;
        }
        (*loading)->SetAssetBundle(task->AssetBundle());
        // A bundle that failed to open comes here too, with a null bundle in its ref, so that
        // requests waiting for it are not left pending.
        completeBundleList.push_back(*loading);
    }
    for (const auto& ref : completeBundleList) {
        // The list holds the refs, so the names passed here stay valid while the tables drop their
        // entries.
        UnregisterBundleTask(ref->BundleName());
        _loadingBundleDict.Remove(ref->BundleName());
        _cachedBundleDict.Add(ref->BundleName(), ref);
        // Its last holder may have let go while it loaded (a scene unloaded
        // before its bundle came): the collector skipped it then, so it is
        // handed over again now that it can be unloaded.
        if (ref->RefCount() == 0)
            _bundleGcStrategy->OnRefCountToZero(ref);
    }
    for (const auto& name : finishedWithoutRef)
        UnregisterBundleTask(name);
    completeBundleList.clear();
}

// Takes each task one step further. A waiting task whose bundle has come either loads its asset on
// the spot, when a synchronous call raised its priority, or starts an engine request that is
// looked at from the next check on. Finished handles are cached first and their callbacks run
// afterwards, outside the walk.
void AssetBundleLoader::CheckAssetTasks() {
    if (_assetLoadTaskDict.Empty())
        return;
    completeAssetList.clear();
    for (const auto& [path, task] : _assetLoadTaskDict) {
        if (task->Step() == LoadStep::WaitingBundle) {
            auto* cachedBundle = _cachedBundleDict.Find(task->BundleName());
            if (!cachedBundle)
                continue;
            const auto& bundleRef = *cachedBundle;
            if (task->Priority() == LoadPriority::Immediately) {
                // The look-up cannot miss: _LoadAssetAsync adds the pending handle before it
                // registers the task, and both entries are removed together further down.
                auto pending = *_loadingAssetDict.Find(path);
                std::shared_ptr<Engine::Object> asset;
                // With no opened bundle the asset stays null and is logged as missing. The handle
                // is finished and cached all the same, which ends the wait in LoadAsset.
                if (!Engine::Object::IsNull(bundleRef->assetBundle())) {
                    asset =
                        bundleRef->assetBundle()->LoadAsset(task->AssetName(), task->AssetType());
                }
                if (!asset) {
                    Engine::Debug::LogError("BundleRef " + task->BundleName() +
                                            " not contains asset: " + task->AssetName());
                }
                pending->SetAssetObject(asset);
                bundleRef->AddBundleAssetRef(pending);
                task->SetBundleRef(bundleRef);
                task->SetStep(LoadStep::Finish);
                _cachedAssetDict.Add(path, pending);
                completeAssetList.push_back(pending);
            } else {
                task->SetStep(LoadStep::LoadingAsset);
                task->SetRequest(bundleRef->LoadAssetAsync(task->AssetName(), task->AssetType()));
                task->SetBundleRef(bundleRef);
            }
        } else if (task->Step() == LoadStep::LoadingAsset && task->IsDone()) {
            auto pending = *_loadingAssetDict.Find(path);
            pending->SetAssetObject(task->RequestAsset());
            if (!pending->AssetObject()) {
                Engine::Debug::LogWarning("AssetBundleLoader found no " +
                                          AssetKindName(task->AssetType()) + " at '" + path +
                                          "' in bundle " + task->BundleName());
            }
            completeAssetList.push_back(pending);
            task->SetStep(LoadStep::Finish);
            if (task->GetBundleRef())
                task->GetBundleRef()->AddBundleAssetRef(pending);
            _cachedAssetDict.Add(path, pending);
        }
    }
    // Callbacks may load synchronously, which runs these checks again: this
    // round works on a list of its own.
    auto batch = std::move(completeAssetList);
    completeAssetList.clear();
    for (const auto& handle : batch) {
        // The handle is in the cache by now, so a callback that asks for the same path again is
        // answered from there and starts no new load.
        _loadingAssetDict.Remove(handle->AssetPath());
        auto* registered = _assetLoadTaskDict.Find(handle->AssetPath());
        std::shared_ptr<BundleAssetLoadTask> task = registered ? *registered : nullptr;
        // Unregistered before the callbacks, and the loading hold dropped after
        // them even when one throws, so no count or task is left half done.
        _assetLoadTaskDict.Remove(handle->AssetPath());
        struct DropHold {
            const std::shared_ptr<BundleAssetRef>& handle;
            // Pairs with the Retain made in _LoadAssetAsync. A caller that wants to keep the asset
            // has to retain it in its callback, before this hold goes.
            ~DropHold() { handle->Release(); }
        } dropHold{handle};
        if (task)
            task->ExecuteCallBack(handle);
    }
    batch.clear();
    // Moving the list out took its storage along; it is handed back for the next frame unless a
    // nested check has left a larger one.
    if (completeAssetList.capacity() < batch.capacity())
        completeAssetList = std::move(batch);
}

// Steps the pending scene loads in turn and stops after the first one that finishes; the rest wait
// for the next frame.
void AssetBundleLoader::CheckSceneTasks() {
    if (_sceneLoadTaskDict.Empty())
        return;
    // Scene callbacks may start or drop scene loads: walk a copy.
    std::vector<std::pair<std::string, std::shared_ptr<SceneLoadTask>>> tasks(
        _sceneLoadTaskDict.begin(), _sceneLoadTaskDict.end());
    for (const auto& [path, task] : tasks) {
        // A callback run during this walk may have dropped this load or registered a new one for
        // the path, so only a task that is still on record is stepped.
        auto* registered = _sceneLoadTaskDict.Find(path);
        if (!registered || *registered != task)
            continue;
        task->Step();
        if (!task->IsDone())
            continue;
        _sceneLoadTaskDict.Remove(path);
        if (task->Failed()) {
            // The engine has logged that it cannot start the scene: the load
            // ends as failed and lets go of its bundle, so it can be tried again.
            DropSceneRecord(path, task->bundleRef());
            // The record is already gone, so the callback may ask for the same scene again. A
            // failed load reports progress 0, a successful one 1.
            task->CallCallback(true, 0.0f);
        } else {
            task->CallCallback(true, 1.0f);
        }
        // At most one scene finishes per frame.
        break;
    }
}

// Ends a scene's hold on its bundle, but only while the path is still recorded with this very ref.
// If the record was removed or replaced meanwhile, whoever removed it has released the hold, and a
// second Release would make the count too low.
void AssetBundleLoader::DropSceneRecord(const std::string& path,
                                        const std::shared_ptr<BundleRef>& ref) {
    auto* recorded = _loadedSceneBundleDict.Find(path);
    if (!recorded || *recorded != ref)
        return;
    _loadedSceneBundleDict.Remove(path);
    ref->Release();
}

// ---- synchronous requests -------------------------------------------------------

std::shared_ptr<IAssetRef> AssetBundleLoader::LoadAsset(const std::string& path,
                                                        const Engine::Type& type) {
    if (auto* cached = _cachedAssetDict.Find(path))
        return *cached;
    std::string bundleName, assetName;
    Resolve(path, bundleName, assetName);
    // An asynchronous load of this path is under way, so it is hurried along rather than started
    // again. The callbacks of those earlier requests then run inside this call, before it returns.
    if (auto* task = _assetLoadTaskDict.Find(path)) {
        (*task)->SetPriority(LoadPriority::Immediately);
        if (auto* bundleTask = _bundleLoadTaskDict.Find(bundleName))
            (*bundleTask)->SetCheckDoneByAssetBundle(true);
        // Usually one round is enough for a waiting task: the bundle check completes the
        // dependencies and caches the bundle, then the asset check finds the Immediately priority,
        // loads the asset and caches it, and the loop ends at round 1.
        for (int round = 0; !_cachedAssetDict.ContainsKey(path); ++round) {
            if (round == MAX_SETTLE_ROUNDS) {
                throw InvalidOperationException("AssetBundleLoader: the pending load of " + path +
                                                " does not finish.");
            }
            CheckBundleTasks();
            CheckAssetTasks();
        }
        return *_cachedAssetDict.Find(path);
    }
    auto bundleRef = LoadBundle(bundleName);
    auto handle = bundleRef->LoadAssetRef(path, assetName, type);
    _cachedAssetDict.Add(path, handle);
    return handle;
}

// Returns the bundle opened and cached, with its dependencies. A pending asynchronous load of it
// is finished first, so that the same file is not opened a second time; only when nothing is
// cached after that is the file opened here.
std::shared_ptr<BundleRef> AssetBundleLoader::LoadBundle(const std::string& abName) {
    const std::string& path = AssetBundleUtils::GetAssetBundlePath(abName);
    if (path.empty())
        throw VornException("AssetBundleLoader:No Exits \"" + abName + "\"");
    for (int round = 0; _bundleLoadTaskDict.ContainsKey(abName); ++round) {
        if (round == MAX_SETTLE_ROUNDS) {
            throw InvalidOperationException("AssetBundleLoader: the pending load of the bundle " +
                                            abName + " does not finish.");
        }
        (*_bundleLoadTaskDict.Find(abName))->SetCheckDoneByAssetBundle(true);
        CheckBundleTasks();
    }
    if (auto* cached = _cachedBundleDict.Find(abName))
        return *cached;
    const auto& dependencies = AssetBundleUtils::GetDirectDependencies(abName);
    auto ref = BundleRef::Create(abName, Engine::AssetBundle::LoadFromFile(path),
                                 dependencies.size(), _bundleGcStrategy);
    // Cached before the dependencies are loaded, so a cycle that leads back to this name finds the
    // ref and ends. Until the loop below is through, the cached ref has only part of its
    // dependencies.
    _cachedBundleDict.Add(abName, ref);
    for (const auto& dependency : std::vector<std::string>(dependencies)) {
        auto* cached = _cachedBundleDict.Find(dependency);
        ref->AddDepBundle(cached ? *cached : LoadBundle(dependency));
    }
    return ref;
}

// ---- scenes -----------------------------------------------------------------------

void AssetBundleLoader::PrepareSingleSceneLoad() {
    // A Single load replaces the scenes now loaded, so each gives up its hold and its bundle. Two
    // scenes of one bundle share a ref: the first pass takes it out of the cache, the second finds
    // no entry there, and each releases its own hold. The comparison leaves alone a newer ref
    // cached under the same name.
    for (const auto& [path, ref] : _loadedSceneBundleDict) {
        if (auto* cached = _cachedBundleDict.Find(ref->BundleName()); cached && *cached == ref) {
            _cachedBundleDict.Remove(ref->BundleName());
        }
        ref->Release();
        ref->UnloadBundle();
    }
    _loadedSceneBundleDict.Clear();
}

void AssetBundleLoader::LoadScene(const std::string& path, Engine::LoadSceneMode mode) {
    std::string bundleName, assetName;
    Resolve(path, bundleName, assetName);
    if (mode == Engine::LoadSceneMode::Single)
        PrepareSingleSceneLoad();
    // Checked before anything is counted, so that the refusal leaves no hold behind.
    if (_loadedSceneBundleDict.ContainsKey(path))
        throw DuplicateKeyException(path);
    auto ref = LoadBundle(bundleName);
    // The scene's hold on its bundle. It is given back with the record, by DropSceneRecord,
    // PrepareSingleSceneLoad or UnloadSceneAsync.
    ref->Retain();
    _loadedSceneBundleDict.Add(path, ref);
    // A scene its bundle lacks (the engine has logged it) keeps no record, so
    // that loading it again is not refused as a duplicate.
    if (!Engine::SceneManager::LoadScene(assetName, mode))
        DropSceneRecord(path, ref);
}

void AssetBundleLoader::LoadSceneAsync(const std::string& path, Engine::LoadSceneMode mode,
                                       SceneLoadCallback callback, std::any param) {
    std::string bundleName, assetName;
    Resolve(path, bundleName, assetName);
    if (mode == Engine::LoadSceneMode::Single)
        PrepareSingleSceneLoad();
    if (_loadedSceneBundleDict.ContainsKey(path))
        throw DuplicateKeyException(path);
    // PrepareSingleSceneLoad clears the records but not the pending tasks, so a path that is still
    // loading is caught by this second test.
    if (_sceneLoadTaskDict.ContainsKey(path))
        throw DuplicateKeyException(path);
    auto ref = CreateBundleRef(bundleName);
    // Held from the request on, so the count covers the time in which the bundle is still loading.
    ref->Retain();
    _loadedSceneBundleDict.Add(path, ref);
    // A bundle loaded already (another scene of it, loaded additively) needs no
    // task: the scene task then starts the scene at its first step.
    std::shared_ptr<AssetBundleLoadTask> bundleTask;
    if (!_cachedBundleDict.ContainsKey(bundleName))
        bundleTask = CreateAssetBundleTask(bundleName);
    _sceneLoadTaskDict.Add(
        path, std::make_shared<SceneLoadTask>(assetName, mode, std::move(param), bundleTask,
                                              std::move(callback), ref));
}

void AssetBundleLoader::UnloadSceneAsync(const std::string& path, SceneLoadCallback callback,
                                         std::any param) {
    std::string bundleName, assetName;
    Resolve(path, bundleName, assetName);
    // The last request wins: a pending load of the path ends without its
    // scene, and the unload waits for the engine's load if that has started.
    std::shared_ptr<Engine::AsyncOperation> pendingLoad;
    if (auto* pending = _sceneLoadTaskDict.Find(path)) {
        auto task = *pending;
        _sceneLoadTaskDict.Remove(path);
        // The engine's operation is taken out before the callback runs, because it decides below
        // whether the unload has to wait.
        pendingLoad = task->loadOperation();
        task->CallCallback(true, 0.0f);
    }
    if (auto* recorded = _loadedSceneBundleDict.Find(path)) {
        auto ref = *recorded;
        _loadedSceneBundleDict.Remove(path);
        // As in PrepareSingleSceneLoad, the cache entry goes only if it is this ref. A later
        // request for the bundle then opens it anew instead of getting one that has been unloaded.
        if (auto* cached = _cachedBundleDict.Find(ref->BundleName()); cached && *cached == ref) {
            _cachedBundleDict.Remove(ref->BundleName());
        }
        ref->Release();
        ref->UnloadBundle();
    }
    // The engine is still loading the scene, so the unload is left to a task that is given that
    // operation, and this call returns.
    if (pendingLoad && !pendingLoad->isDone()) {
        VornCore::Instance()->StartTask(
            SceneUnloadTask(pendingLoad, assetName, std::move(callback), std::move(param)));
        return;
    }
    auto operation = Engine::SceneManager::UnloadSceneAsync(assetName);
    if (operation) {
        VornCore::Instance()->StartTask(
            SceneProgressTask(operation, std::move(callback), std::move(param)));
        return;
    }
    // The engine gave no operation to follow, so the request is reported as complete at once.
    if (callback)
        callback(true, 1.0f, param);
    Engine::Resources::UnloadUnusedAssets();
}

void AssetBundleLoader::UnloadAsset() {
    // The collector goes first, so that what it lets go of is already unreferenced when the engine
    // looks for unused assets.
    _bundleGcStrategy->CollectAll(_cachedBundleDict, _cachedAssetDict);
    Engine::Resources::UnloadUnusedAssets();
}

// ---- inspection -------------------------------------------------------------------

std::shared_ptr<BundleRef> AssetBundleLoader::CachedBundle(const std::string& name) const {
    // This look-up and those below give null for an unknown key. They do not retain what they
    // return, so the collector's count is unaffected.
    const auto* ref = _cachedBundleDict.Find(name);
    return ref ? *ref : nullptr;
}

std::shared_ptr<BundleRef> AssetBundleLoader::LoadingBundle(const std::string& name) const {
    const auto* ref = _loadingBundleDict.Find(name);
    return ref ? *ref : nullptr;
}

std::shared_ptr<BundleAssetRef> AssetBundleLoader::CachedAsset(const std::string& path) const {
    const auto* handle = _cachedAssetDict.Find(path);
    return handle ? *handle : nullptr;
}

std::shared_ptr<BundleAssetLoadTask> AssetBundleLoader::AssetTask(const std::string& path) const {
    const auto* task = _assetLoadTaskDict.Find(path);
    return task ? *task : nullptr;
}

std::shared_ptr<AssetBundleLoadTask> AssetBundleLoader::BundleTask(const std::string& name) const {
    const auto* task = _bundleLoadTaskDict.Find(name);
    return task ? *task : nullptr;
}

std::vector<std::string> AssetBundleLoader::CachedBundleNames() const {
    // The names are copied, so the caller may load or unload bundles while going through them.
    std::vector<std::string> names;
    for (const auto& [name, ref] : _cachedBundleDict)
        names.push_back(name);
    return names;
}

}  // namespace Vorn::Framework::Asset
