/*
 * Loads assets and scenes from the engine's built-in resources and hands out cached handles. An
 * asset request is answered from the cache, joins the pending task of its path, or makes a new
 * task that starts or waits in the queue. Update, run by the hub, moves finished tasks into the
 * cache, runs their callbacks and refills from the queue before the collector goes over the cache.
 * Scene loads use none of this: coroutines report their progress, and a shared SceneLoading record
 * lets a later unload end a load's report.
 */
#include "asset/ResourceLoader.h"

#include "asset/DefaultResourceCollector.h"
#include "asset/ResourceAssetLoadTask.h"
#include "asset/ResourceAssetRef.h"
#include "asset/SceneProgressTask.h"
#include "core/VornCore.h"
#include "engine/Debug.h"
#include "engine/content/AsyncOperation.h"
#include "engine/content/Resources.h"
#include "engine/content/SceneManager.h"

namespace Vorn::Framework::Asset {

namespace {

// A handle without an object otherwise surfaces much later, without its path.
void WarnIfMissing(const ResourceAssetRef& handle, const Engine::Type& type) {
    if (!handle.AssetObject()) {
        Engine::Debug::LogWarning("ResourceLoader found no " + AssetKindName(type) + " at '" +
                                  handle.AssetPath() + "'");
    }
}

// The progress of a scene load, as SceneProgressTask reports it, except that a
// load an unload came after ends as (true, 0.0, param): the scene goes again.
Engine::Coroutine SceneLoadProgressTask(std::shared_ptr<ResourceLoader::SceneLoading> loading,
                                        SceneLoadCallback callback, std::any param) {
    for (;;) {
        const auto& operation = loading->operation;
        // The flag is tested along with the operation, so a load superseded at 0.4 reports (true,
        // 0.0, param) at its next step, even while the engine is still building the scene.
        if (loading->superseded || operation->isDone()) {
            if (callback)
                callback(true, loading->superseded ? 0.0f : operation->progress(), param);
            co_return;
        }
        if (callback)
            callback(false, operation->progress(), param);
        co_await Engine::NextFrame{};
    }
}

}  // namespace

ResourceLoader::ResourceLoader(ResourceLoaderSetting setting)
    : _resourceCollector(std::make_unique<DefaultResourceCollector>()),
      _setting(std::move(setting)) {
    auto hub = VornCore::Instance();
    hub->RegisterUpdate(VornCore::Callback(this, &ResourceLoader::Update));
    _hub = hub;
}

ResourceLoader::~ResourceLoader() {
    // The callback is built from the same object and method as in the constructor, so that it
    // matches the registered one.
    if (auto hub = _hub.lock(); hub && !hub->IsDestroyed()) {
        hub->UnRegisterUpdate(VornCore::Callback(this, &ResourceLoader::Update));
    }
}

std::shared_ptr<IAssetRef> ResourceLoader::LoadAsset(const std::string& path,
                                                     const Engine::Type& type) {
    if (auto* cached = _cachedAssetDict.Find(path))
        return *cached;
    // A pending asynchronous load of the path is not consulted: the engine hands
    // out one object per resource either way.
    auto assetRef =
        std::make_shared<ResourceAssetRef>(path, path, Engine::Resources::Load(path, type));
    WarnIfMissing(*assetRef, type);
    // Cached even without an object, so later calls get this handle without another load or
    // warning while it stays cached.
    _cachedAssetDict.Add(path, assetRef);
    return assetRef;
}

void ResourceLoader::LoadAssetAsync(const std::string& path, const Engine::Type& type,
                                    AssetLoadCallback callback, std::any param) {
    // A cached asset runs the callback inside this call, before the caller gets control back.
    if (auto* cached = _cachedAssetDict.Find(path)) {
        AssetLoadCallbackData(std::move(callback), std::move(param)).Execute(*cached);
        return;
    }
    if (auto* task = _assetLoadTaskDict.Find(path)) {
        (*task)->AddCallback(std::move(callback), std::move(param));
        return;
    }
    auto task = std::make_shared<ResourceAssetLoadTask>(path, type);
    task->AddCallback(std::move(callback), std::move(param));
    // Entered whether it starts or waits, so later requests for the path join it in either state.
    _assetLoadTaskDict.Add(path, task);
    // The test lets one more start than the limit when requests arrive together;
    // the refill in Update fills only up to the limit.
    if (_setting.MaxLoadingNum > 0 && _parallelLoadCount > _setting.MaxLoadingNum) {
        // With a limit of 2, requests that find the count at 0, 1 or 2 start, and the fourth waits
        // here; a limit of 0 never queues.
        _assetToLoadTaskQueue.push_back(task);
    } else {
        ++_parallelLoadCount;
        task->Start();
    }
}

void ResourceLoader::LoadAssetUrgent(const std::string& path, const Engine::Type& type,
                                     AssetLoadCallback callback, std::any param) {
    LoadAssetAsync(path, type, std::move(callback), std::move(param));
}

void ResourceLoader::Update() {
    // Tasks come first so that callbacks can Retain a new handle before the collector looks for
    // uncounted ones.
    CheckTasks();
    _resourceCollector->Collect(_cachedAssetDict);
}

void ResourceLoader::CheckTasks() {
    if (_assetLoadTaskDict.Empty())
        return;
    _tempTaskList.clear();
    for (const auto& [path, task] : _assetLoadTaskDict) {
        if (task->IsDone())
            _tempTaskList.push_back(task);
    }
    for (const auto& task : _tempTaskList) {
        // The task leaves the dictionary and its handle enters the cache before the callbacks run,
        // so a callback that asks for the same path again is answered from the cache.
        _assetLoadTaskDict.Remove(task->AssetPath());
        std::shared_ptr<IAssetRef> assetRef;
        if (auto* cached = _cachedAssetDict.Find(task->AssetPath())) {
            // A synchronous load came first; the asynchronous result is dropped.
            assetRef = *cached;
        } else {
            auto created = std::make_shared<ResourceAssetRef>(task->AssetPath(), task->AssetPath(),
                                                              task->AssetObject());
            WarnIfMissing(*created, task->AssetType());
            _cachedAssetDict.Add(task->AssetPath(), created);
            assetRef = created;
        }
        task->ExecuteCallBack(assetRef);
    }
    // Lowered only after the callbacks, so requests made in them still see the old count. With a
    // limit of 2 and 3 running, two finishing leave 1, and the loop below starts one more.
    _parallelLoadCount -= static_cast<std::int32_t>(_tempTaskList.size());
    if (_tempTaskList.empty() || _assetToLoadTaskQueue.empty())
        return;
    while (_parallelLoadCount < _setting.MaxLoadingNum && !_assetToLoadTaskQueue.empty()) {
        auto next = std::move(_assetToLoadTaskQueue.front());
        _assetToLoadTaskQueue.pop_front();
        next->Start();
        ++_parallelLoadCount;
    }
}

std::string ResourceLoader::SceneName(const std::string& path) const {
    return _setting.AddScenePathPrefix ? _setting.ScenePathPrefix + path : path;
}

void ResourceLoader::LoadScene(const std::string& path, Engine::LoadSceneMode mode) {
    Engine::SceneManager::LoadScene(SceneName(path), mode);
}

void ResourceLoader::LoadSceneAsync(const std::string& path, Engine::LoadSceneMode mode,
                                    SceneLoadCallback callback, std::any param) {
    std::string name = SceneName(path);
    auto operation = Engine::SceneManager::LoadSceneAsync(name, mode);
    // No operation: the engine has logged that the scene is unknown.
    if (!operation) {
        VornCore::Instance()->StartTask(SceneFailedTask(std::move(callback), std::move(param)));
        return;
    }
    // The map and the progress task share this record, so an unload can set the flag that the task
    // reads. Finished loads are swept out here, since their tasks do not remove them.
    auto loading = std::make_shared<SceneLoading>(SceneLoading{operation, false});
    std::erase_if(_sceneLoads, [](const auto& entry) { return entry.second->operation->isDone(); });
    _sceneLoads[name] = loading;
    VornCore::Instance()->StartTask(
        SceneLoadProgressTask(std::move(loading), std::move(callback), std::move(param)));
}

void ResourceLoader::UnloadSceneAsync(const std::string& path, SceneLoadCallback callback,
                                      std::any param) {
    std::string name = SceneName(path);
    // The last request wins: a load still in flight is reported as not done
    // and its scene unloaded once the engine has built it.
    auto pending = _sceneLoads.find(name);
    if (pending != _sceneLoads.end()) {
        auto loading = pending->second;
        _sceneLoads.erase(pending);
        if (!loading->operation->isDone()) {
            loading->superseded = true;
            VornCore::Instance()->StartTask(
                SceneUnloadTask(loading->operation, name, std::move(callback), std::move(param)));
            return;
        }
    }
    auto operation = Engine::SceneManager::UnloadSceneAsync(name);
    // Nothing to unload counts as done: the callback runs inside this call, not a frame later as
    // for a failed load.
    if (!operation) {
        if (callback)
            callback(true, 1.0f, param);
        return;
    }
    VornCore::Instance()->StartTask(
        SceneProgressTask(operation, std::move(callback), std::move(param)));
}

void ResourceLoader::UnloadAsset() {
    // The cache goes first, as handles left in it still own their objects when the engine looks
    // for unused ones.
    _resourceCollector->CollectAll(_cachedAssetDict);
    Engine::Resources::UnloadUnusedAssets();
}

}  // namespace Vorn::Framework::Asset
