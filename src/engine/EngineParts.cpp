/*
 * Wires the engine together by handing Install to EngineStart during static initialisation, so the
 * registrations run on the first EngineStart::Run, before the Player constructor creates its
 * scenes.
 */
#include "engine/EngineParts.h"

#include <memory>

#include "engine/EngineStart.h"
#include "engine/Player.h"
#include "engine/audio/AudioComponentTypes.h"
#include "engine/audio/AudioMixer.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/content/ContentLoader.h"
#include "engine/physics/PhysicsComponentTypes.h"
#include "engine/render/FrameRenderer.h"
#include "engine/render/IRasterizer.h"
#include "engine/render/RenderComponentTypes.h"
#include "engine/ui/CanvasRasterizer.h"
#include "engine/ui/UIComponentTypes.h"

namespace Engine {

namespace {

// Only stores a function pointer in a constant-initialised variable: safe in
// whatever order the program's files are initialised.
const bool installerSet = (EngineStart::SetInstaller(&EngineParts::Install), true);

}  // namespace

// EngineStart::Run sets its flag before calling this, so a Run reached from in here returns at
// once.
void EngineParts::Install() {
    ComponentRegistry& registry = ComponentRegistry::Instance();
    RegisterRenderComponentTypes(registry);
    RegisterAudioComponentTypes(registry);
    RegisterPhysicsComponentTypes(registry);
    UI::RegisterComponentTypes(registry);
    // Player calls its systems in the order they are added, so the loader precedes the mixer and
    // the renderer in every hook, Shutdown included.
    Player::AddSystem(ContentLoader::PlayerSystem());
    Player::AddSystem(AudioMixer::PlayerSystem());
    Player::AddSystem(std::make_shared<FrameRenderer>());
    IRasterizer::SetCurrent(std::make_shared<UI::CanvasRasterizer>());
}

}  // namespace Engine
