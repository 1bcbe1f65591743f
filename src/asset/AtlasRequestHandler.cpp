/*
 * Connects the engine's atlas requests to AssetManager for as long as the object lives. The
 * constructor and destructor build the same delegate from this object and method, which is what
 * lets the removal match the registration.
 */
#include "asset/AtlasRequestHandler.h"

#include "asset/AssetManager.h"
#include "asset/IAssetRef.h"
#include "engine/Debug.h"
#include "engine/content/SpriteAtlas.h"

namespace Vorn::Framework::Asset {

namespace {
using Handler = Delegate<void(std::string, Engine::SpriteAtlasManager::AtlasAction)>;
}

AtlasRequestHandler::AtlasRequestHandler() {
    Engine::SpriteAtlasManager::atlasRequested().Add(
        Handler(this, &AtlasRequestHandler::RequestLateBindingAtlas));
}

AtlasRequestHandler::~AtlasRequestHandler() {
    Engine::SpriteAtlasManager::atlasRequested().Remove(
        Handler(this, &AtlasRequestHandler::RequestLateBindingAtlas));
}

void AtlasRequestHandler::RequestLateBindingAtlas(std::string assetName,
                                                  Engine::SpriteAtlasManager::AtlasAction action) {
    std::string path = ATLAS_RELATIVE_DIRECTORY + assetName;
    auto assetRef = AssetManager::LoadAsset(path, Engine::Type::Of<Engine::SpriteAtlas>());
    if (!assetRef) {
        Engine::Debug::LogError("SpriteAtlas is not exist in AssetBundle or Resources, Path: " +
                                path);
        return;
    }
    // An empty action is skipped. A handle whose object is missing or no atlas still leads to a
    // call, with null, unlike a missing handle, which ends above.
    if (action)
        action(std::dynamic_pointer_cast<Engine::SpriteAtlas>(assetRef->AssetObject()));
}

}  // namespace Vorn::Framework::Asset
