#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "engine/Behaviour.h"

namespace Engine {
class SceneObject;
}
namespace Engine::UI {
class Text;
}

namespace Vorn::Tools {

// `vorn play GAME_DIR --watch`: watches the game folder (inotify) and, when a
// script module the game has loaded is saved, reloads it in the running game
// (LuaModuleReloader) on the next frame. A new version that does not compile
// or raises is logged as an error and shown over the game with its traceback
// until a later save reloads cleanly; the previous version keeps running.
// Main thread only.
class GameWatcher : public Engine::Behaviour {
public:
    // A new object (kept across scene loads) watching `folder`; IOException
    // when the folder cannot be watched.
    static std::shared_ptr<GameWatcher> Create(const std::filesystem::path& folder);
    ~GameWatcher() override;

    // The error shown over the game, or empty.
    const std::string& shownError() const { return _shownError; }

    std::string TypeName() const override { return "GameWatcher"; }
    void Update() override;

private:
    void Watch(const std::filesystem::path& folder);
    void Changed(const std::filesystem::path& file);
    void ShowError(const std::string& text);

    std::filesystem::path _root;
    int _inotify = -1;
    std::map<int, std::filesystem::path> _watched;  // watch descriptor -> folder
    std::shared_ptr<Engine::SceneObject> _errorPanel;
    std::shared_ptr<Engine::UI::Text> _errorText;
    std::string _shownError;
};

}  // namespace Vorn::Tools
