/*
 * Brings files saved in a game folder into the running game without a restart. On each frame
 * Update takes the saved paths and splits them: a script that a loaded module came from is
 * reloaded straight from disk, while other files under assets/ and resources/ are gathered and
 * handled by one repack of the folder. After a repack the file system must be opened on the new
 * package before resources and settings are refreshed from it. Both routes report through Reloaded
 * and Failed, which share a map of errors by file, and the panel over the game is redrawn from
 * that map.
 */
#include "GameWatcher.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

#include "FolderWatcher.h"
#include "GameFolder.h"
#include "base/Exceptions.h"
#include "binding/LuaException.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/SceneObject.h"
#include "engine/content/Resources.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "filesystem/InnerPackage.h"
#include "script/LuaModuleReloader.h"
#include "script/LuaScriptMgr.h"
#include "settings/SettingManager.h"

namespace Vorn::Tools {

namespace {

namespace fs = std::filesystem;
using Engine::UI::RectTransform;

// Over every canvas, the developer overlay's included.
constexpr int ERROR_SORTING_ORDER = 30001;

// The test is on `file`, which is in a failed state when it could not be opened. An empty file
// gives an empty string: copying no characters marks only `text` as failed.
std::string ReadFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    if (!file)
        throw IOException("Cannot read " + path.string() + ".");
    return text.str();
}

// These are compared with generic_string() paths, which use '/' on every platform.
constexpr std::string_view ASSETS = "assets/";
constexpr std::string_view RESOURCES = "resources/";
constexpr std::string_view SETTINGS = "assets/VornSetting/";
constexpr std::string_view SETTING_SUFFIX = ".json";
// The key of a failure to pack the folder, which no single file owns.
constexpr const char* PACKAGE = "the game folder";

// substr cuts the count to what is there, so a text shorter than the prefix simply compares
// unequal.
bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}
bool EndsWith(std::string_view text, std::string_view suffix) {
    // The size test must come first: for a shorter text the unsigned subtraction would wrap and
    // substr would throw.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Editors' own files beside the one saved (backups, swap files).
bool IsEditorFile(const fs::path& file) {
    std::string name = file.filename().string();
    // The empty test guards the two accesses after it.
    return name.empty() || name[0] == '.' || name.back() == '~';
}

}  // namespace

std::shared_ptr<GameWatcher> GameWatcher::Create(const fs::path& folder) {
    auto object = Engine::SceneObject::Create<RectTransform>("GameWatcher");
    Engine::SceneObject::DontDestroyOnLoad(object);
    auto watcher = object->AddComponent<GameWatcher>();
    watcher->_folder = std::make_unique<FolderWatcher>(folder);
    // Update makes saved paths relative with lexically_relative, which compares only the text of
    // paths, so the root has to be spelled the way the watcher spells it.
    watcher->_root = watcher->_folder->root();
    // Open windows keep the prefab they came from, so a new version reaches them.
    Engine::Resources::SetKeepPrefabsWithCopies(true);

    auto canvas = object->AddComponent<Engine::UI::Canvas>();
    canvas->SetSortingOrder(ERROR_SORTING_ORDER);
    watcher->_errorPanel = Engine::SceneObject::Create<RectTransform>("ReloadError");
    watcher->_errorPanel->transform()->SetParent(object->transform(), false);
    // The static cast holds because the object was created with a RectTransform as its transform.
    auto panel = std::static_pointer_cast<RectTransform>(watcher->_errorPanel->transform());
    // The lower half of the screen, whatever its size.
    panel->SetAnchorMin({0, 0});
    panel->SetAnchorMax({1, 0.5f});
    panel->SetSizeDelta({0, 0});
    auto background = watcher->_errorPanel->AddComponent<Engine::UI::Image>();
    background->SetColor({0.45f, 0.05f, 0.05f, 0.9f});
    // Neither the panel nor its text is a raycast target, so the covered half of the game can
    // still be clicked.
    background->SetRaycastTarget(false);
    auto label = Engine::SceneObject::Create<RectTransform>("Message");
    label->transform()->SetParent(panel, false);
    auto labelRect = std::static_pointer_cast<RectTransform>(label->transform());
    labelRect->SetAnchorMin({0, 0});
    labelRect->SetAnchorMax({1, 1});
    labelRect->SetSizeDelta({-24, -24});
    watcher->_errorText = label->AddComponent<Engine::UI::Text>();
    watcher->_errorText->SetFontSize(14);
    watcher->_errorText->SetColor(Engine::Color::white());
    watcher->_errorText->SetRaycastTarget(false);
    // Hidden until ShowErrors has some text to show.
    watcher->_errorPanel->SetActive(false);
    return watcher;
}

GameWatcher::~GameWatcher() {
    Engine::Resources::SetKeepPrefabsWithCopies(false);
}

void GameWatcher::Update() {
    std::vector<std::string> content;
    for (const auto& path : _folder->Saved()) {
        std::string relative = path.lexically_relative(_root).generic_string();
        if (IsEditorFile(path))
            continue;
        // A script no module was loaded from goes into the package, where a
        // later require finds it.
        if (StartsWith(relative, ASSETS) && path.extension() == ".lua" &&
            ModuleChanged(relative, path)) {
            // Skipped even when the reload failed: the file belongs to a module, and the failure
            // is already on the panel.
            continue;
        }
        if (StartsWith(relative, ASSETS) || StartsWith(relative, RESOURCES)) {
            // A path reported twice is kept once, so a setting is not reloaded twice for one
            // batch.
            if (std::find(content.begin(), content.end(), relative) == content.end())
                content.push_back(relative);
        }
    }
    // Files saved together are packed once.
    if (!content.empty())
        ContentChanged(content);
}

bool GameWatcher::ModuleChanged(const std::string& relative, const fs::path& file) {
    // Without an interpreter no module can be loaded, so false sends the script on to the package.
    auto* lua = Framework::Lua::LuaScriptMgr::Instance().lua();
    if (!lua)
        return false;
    // The caller has checked the "assets/" prefix, so "assets/ui/shop.lua" is looked up as
    // "ui/shop.lua".
    std::string module =
        Framework::Lua::LuaModuleReloader::LoadedModuleOf(*lua, relative.substr(ASSETS.size()));
    if (module.empty())
        return false;
    try {
        Framework::Lua::LuaModuleReloader::Reload(*lua, module, ReadFile(file));
        Reloaded(relative, module + " from " + relative);
    } catch (const Script::Binding::LuaException& error) {
        // The traceback goes on its own lines, and an empty one adds no stray line break.
        Failed(relative, "reload of " + module + " failed: " + error.Message() +
                             (error.Traceback().empty() ? "" : "\n" + error.Traceback()));
    } catch (const std::exception& error) {
        // The file went between its save and the read (an editor's rename).
        Failed(relative, "reload of " + module + " failed: " + error.what());
    }
    return true;
}

bool GameWatcher::Repack() {
    fs::path package = Engine::Application::dataPath();
    fs::path next = package;
    // += extends the file name instead of adding a folder level, so the new package lies in the
    // same directory as the old one and the rename stays within one file system.
    next += ".next";
    try {
        GameFolder::Open(_root).Pack(next);
        // Readers that hold the old package open go on reading it whole.
        fs::rename(next, package);
    } catch (const std::exception& error) {
        // The error_code form keeps a failed cleanup from throwing out of this handler and hiding
        // the first error.
        std::error_code ignored;
        fs::remove(next, ignored);
        Failed(PACKAGE, std::string("packing the game folder failed: ") + error.what());
        return false;
    }
    // erase returns how many entries it removed, so the panel is redrawn only if a packing error
    // was showing.
    if (_errors.erase(PACKAGE))
        ShowErrors();
    return true;
}

void GameWatcher::ContentChanged(const std::vector<std::string>& relatives) {
    if (!Repack())
        return;
    try {
        // Must come before Refresh and the setting reloads, which are to see the new package's
        // content.
        Core::FileSystem::InnerPackage::Init(Engine::Application::dataPath());
    } catch (const std::exception& error) {
        Failed(PACKAGE, std::string("the new package cannot be read: ") + error.what());
        return;
    }
    auto refreshed = Engine::Resources::Refresh();
    for (const auto& assetPath : refreshed.updated) {
        // Updates and failures both use "resources/" plus the asset path as key, so a later
        // success removes the error an earlier failure left.
        std::string relative = std::string(RESOURCES) + assetPath;
        Reloaded(relative, relative);
    }
    for (const auto& failure : refreshed.failures)
        Failed(std::string(RESOURCES) + failure.assetPath, "reload failed: " + failure.message);
    for (const auto& relative : relatives) {
        // Passing both tests also keeps the length below from wrapping. For
        // "assets/VornSetting/VornSetting.json", 35 characters less 7 for the prefix and 5 for the
        // suffix leave 23.
        if (!StartsWith(relative, SETTINGS) || !EndsWith(relative, SETTING_SUFFIX))
            continue;
        // "assets/VornSetting/VornSetting.json" is packed as the record file
        // "VornSetting/VornSetting".
        std::string settingPath =
            relative.substr(ASSETS.size(), relative.size() - ASSETS.size() - SETTING_SUFFIX.size());
        // The try is inside the loop so that one bad setting file does not stop the others.
        try {
            if (Core::SettingManager::Reload(settingPath))
                Reloaded(relative, "setting " + settingPath + " from " + relative);
        } catch (const std::exception& error) {
            Failed(relative, "reload of setting " + settingPath + " failed: " + error.what());
        }
    }
}

void GameWatcher::Reloaded(const std::string& file, const std::string& what) {
    Engine::Debug::Log("[vorn] reloaded " + what);
    if (_errors.erase(file))
        ShowErrors();
}

void GameWatcher::Failed(const std::string& file, const std::string& text) {
    // An error, not an exception: the run goes on with the previous version.
    Engine::Debug::LogError("[vorn] " + text);
    // A new failure of the same file replaces its old text, so each file has at most one entry.
    _errors[file] = text;
    ShowErrors();
}

void GameWatcher::ShowErrors() {
    _shownError.clear();
    // The map is walked in key order, so messages keep their places on the panel from one redraw
    // to the next.
    for (const auto& [file, text] : _errors)
        _shownError += (_shownError.empty() ? "" : "\n\n") + text;
    _errorText->SetText(_shownError);
    _errorPanel->SetActive(!_shownError.empty());
}

}  // namespace Vorn::Tools
