#pragma once

#include <string>

#include "engine/content/SpriteAtlasManager.h"

namespace Vorn::Framework::Asset {

// Answers the engine's requests for sprite atlases that sprites name without
// carrying them: the atlas X is loaded from "UI/Atlas/X" through AssetManager.
// It holds no count; with bundles the atlas stays loaded while a loaded bundle
// lists its atlas bundle as a dependency. Registered from construction to
// destruction. Main thread only.
class AtlasRequestHandler {
public:
    static constexpr const char* ATLAS_RELATIVE_DIRECTORY = "UI/Atlas/";

    AtlasRequestHandler();
    ~AtlasRequestHandler();
    AtlasRequestHandler(const AtlasRequestHandler&) = delete;
    AtlasRequestHandler& operator=(const AtlasRequestHandler&) = delete;

    // Without a handle: the error "SpriteAtlas is not exist in AssetBundle or
    // Resources, Path: <path>" and the action is not called. What the loader
    // raises passes through.
    void RequestLateBindingAtlas(std::string assetName,
                                 Engine::SpriteAtlasManager::AtlasAction action);
};

}  // namespace Vorn::Framework::Asset
