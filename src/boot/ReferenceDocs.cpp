#include "boot/ReferenceDocs.h"

#include <optional>

#include "binding/LuaState.h"
#include "binding/ScriptInventory.h"
#include "boot/Game.h"
#include "engine/Player.h"
#include "engine/content/ComponentReference.h"
#include "engine/content/ComponentRegistry.h"
#include "script/LuaScriptMgr.h"

namespace Town {

std::vector<ReferenceDocs::Page> ReferenceDocs::Write() {
    Game::InstallScriptExports();
    // The defaults are read from sample components, which need a player (the
    // program's own when it runs one, else one for the time of the writing).
    std::optional<Engine::Player> player;
    if (!Engine::Player::Current())
        player.emplace();
    Vorn::Script::Binding::LuaState state;
    Vorn::Framework::Lua::LuaScriptMgr::OpenExports(state);
    return {
        {"docs/script-api/reference.md",
         Vorn::Script::Binding::ScriptInventory::Of(state.L()).ToMarkdown()},
        {"docs/components.md",
         Engine::WriteComponentReference(Engine::ComponentRegistry::Instance())},
    };
}

}  // namespace Town
