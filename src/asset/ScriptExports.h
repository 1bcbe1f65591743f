#pragma once

namespace Vorn::Script::Binding {
class LuaState;
}

namespace Vorn::Framework::Asset {

// Registers what scripts load assets with: AssetManager, the two handle classes,
// AtlasAssetHelper and the handle callback type under System, and the engine's
// content classes those hand out (under "Engine": text assets, textures,
// sprites, atlases, prefabs, bundles, asynchronous operations, Resources,
// SceneManager). Runs after the engine's own registration.
void OpenAssetScriptExports(Vorn::Script::Binding::LuaState& state);

}  // namespace Vorn::Framework::Asset
