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

class FolderWatcher;

// `vorn play GAME_DIR --watch`: watches the game folder (inotify) and brings
// what was saved into the running game on the next frame. A script module the
// game has loaded is reloaded in place (LuaModuleReloader). Any other file of
// assets/ or resources/ (a script no module came from included) packs the folder again into the
// run's app package (written beside it and moved over it, so nothing reads half a file); then the
// held resources whose files changed take the new content in place (Resources::Refresh: a prefab's
// open copies, its windows, are updated where they stand), the file system reads the new package
// and a changed setting file reloads its record. A new version that does not load is logged as an
// error and shown over the game, with its traceback for scripts, until a
// later save of that file loads cleanly; the previous version keeps running.
// Main thread only.
class GameWatcher : public Engine::Behaviour {
public:
    // A new object (kept across scene loads) watching `folder`; IOException
    // when the folder cannot be watched.
    static std::shared_ptr<GameWatcher> Create(const std::filesystem::path& folder);
    ~GameWatcher() override;

    // The errors shown over the game, one per file that failed, or empty.
    const std::string& shownError() const { return _shownError; }

    std::string TypeName() const override { return "GameWatcher"; }
    void Update() override;

private:
    // False when no loaded module came from the file.
    bool ModuleChanged(const std::string& relative, const std::filesystem::path& file);
    void ContentChanged(const std::vector<std::string>& relatives);
    bool Repack();
    void Reloaded(const std::string& file, const std::string& what);
    void Failed(const std::string& file, const std::string& text);
    void ShowErrors();

    std::unique_ptr<FolderWatcher> _folder;
    std::filesystem::path _root;
    std::map<std::string, std::string> _errors;  // file (or the package) -> its error
    std::shared_ptr<Engine::SceneObject> _errorPanel;
    std::shared_ptr<Engine::UI::Text> _errorText;
    std::string _shownError;
};

}  // namespace Vorn::Tools
