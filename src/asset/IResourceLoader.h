#pragma once

#include <any>
#include <memory>
#include <string>

#include "base/Delegate.h"
#include "engine/content/SceneManager.h"
#include "engine/content/Type.h"

namespace Vorn::Framework::Asset {

class IAssetRef;

// (handle, the requester's parameter, handed back unchanged).
using AssetLoadCallback = Delegate<void(std::shared_ptr<IAssetRef>, std::any)>;
// (done, progress 0..1, the requester's parameter).
using SceneLoadCallback = Delegate<void(bool, float, std::any)>;

// What a loader's warning calls the kind it looked for: the type's name, or
// "asset" when the call gave no type.
inline std::string AssetKindName(const Engine::Type& type) {
    return type == Engine::Type::Of<Engine::Object>() ? "asset" : type.name();
}

// What AssetManager asks of its one loader. Main thread only.
class IResourceLoader {
public:
    virtual ~IResourceLoader() = default;
    virtual std::shared_ptr<IAssetRef> LoadAsset(const std::string& path,
                                                 const Engine::Type& type) = 0;
    virtual void LoadAssetAsync(const std::string& path, const Engine::Type& type,
                                AssetLoadCallback callback, std::any param) = 0;
    virtual void LoadAssetUrgent(const std::string& path, const Engine::Type& type,
                                 AssetLoadCallback callback, std::any param) = 0;
    virtual void LoadScene(const std::string& path, Engine::LoadSceneMode mode) = 0;
    virtual void LoadSceneAsync(const std::string& path, Engine::LoadSceneMode mode,
                                SceneLoadCallback callback, std::any param) = 0;
    virtual void UnloadSceneAsync(const std::string& path, SceneLoadCallback callback,
                                  std::any param) = 0;
    virtual void UnloadAsset() = 0;
};

}  // namespace Vorn::Framework::Asset
