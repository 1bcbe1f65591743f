#include "GameWatcher.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "base/Exceptions.h"
#include "binding/LuaException.h"
#include "engine/Debug.h"
#include "engine/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "script/LuaModuleReloader.h"
#include "script/LuaScriptMgr.h"

namespace Vorn::Tools {

namespace {

namespace fs = std::filesystem;
using Engine::UI::RectTransform;

constexpr std::uint32_t WATCHED_EVENTS = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE;
// Over every canvas, the developer overlay's included.
constexpr int ERROR_SORTING_ORDER = 30001;

std::string ReadFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    if (!file)
        throw IOException("Cannot read " + path.string() + ".");
    return text.str();
}

}  // namespace

std::shared_ptr<GameWatcher> GameWatcher::Create(const fs::path& folder) {
    auto object = Engine::SceneObject::Create<RectTransform>("GameWatcher");
    Engine::SceneObject::DontDestroyOnLoad(object);
    auto watcher = object->AddComponent<GameWatcher>();
    watcher->_root = fs::absolute(folder).lexically_normal();
    watcher->_inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watcher->_inotify < 0)
        throw IOException(std::string("Cannot watch files: ") + std::strerror(errno) + ".");
    watcher->Watch(watcher->_root);
    for (const auto& entry : fs::recursive_directory_iterator(watcher->_root)) {
        if (entry.is_directory())
            watcher->Watch(entry.path());
    }

    auto canvas = object->AddComponent<Engine::UI::Canvas>();
    canvas->SetSortingOrder(ERROR_SORTING_ORDER);
    watcher->_errorPanel = Engine::SceneObject::Create<RectTransform>("ReloadError");
    watcher->_errorPanel->transform()->SetParent(object->transform(), false);
    auto panel = std::static_pointer_cast<RectTransform>(watcher->_errorPanel->transform());
    // The lower half of the screen, whatever its size.
    panel->SetAnchorMin({0, 0});
    panel->SetAnchorMax({1, 0.5f});
    panel->SetSizeDelta({0, 0});
    auto background = watcher->_errorPanel->AddComponent<Engine::UI::Image>();
    background->SetColor({0.45f, 0.05f, 0.05f, 0.9f});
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
    watcher->_errorPanel->SetActive(false);
    return watcher;
}

GameWatcher::~GameWatcher() {
    if (_inotify >= 0)
        ::close(_inotify);
}

void GameWatcher::Watch(const fs::path& folder) {
    int descriptor = inotify_add_watch(_inotify, folder.c_str(), WATCHED_EVENTS);
    if (descriptor < 0)
        throw IOException("Cannot watch " + folder.string() + ": " + std::strerror(errno) + ".");
    _watched[descriptor] = folder;
}

void GameWatcher::Update() {
    alignas(inotify_event) char buffer[16 * 1024];
    std::vector<fs::path> changed;
    for (;;) {
        ssize_t length = ::read(_inotify, buffer, sizeof buffer);
        if (length <= 0)
            break;
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            auto folder = _watched.find(event->wd);
            if (folder == _watched.end() || event->len == 0)
                continue;
            fs::path path = folder->second / event->name;
            if (event->mask & IN_ISDIR) {
                if (event->mask & (IN_CREATE | IN_MOVED_TO))
                    Watch(path);
                continue;
            }
            // A file is reloaded once it has been written and closed (or moved into place, as
            // editors save).
            if (event->mask & (IN_CLOSE_WRITE | IN_MOVED_TO))
                changed.push_back(path);
        }
    }
    for (const auto& path : changed)
        Changed(path);
}

void GameWatcher::Changed(const fs::path& file) {
    std::string relative = file.lexically_relative(_root).generic_string();
    const std::string assets = "assets/";
    auto* lua = Framework::Lua::LuaScriptMgr::Instance().lua();
    if (!lua || relative.rfind(assets, 0) != 0)
        return;
    std::string module =
        Framework::Lua::LuaModuleReloader::LoadedModuleOf(*lua, relative.substr(assets.size()));
    if (module.empty())
        return;
    try {
        Framework::Lua::LuaModuleReloader::Reload(*lua, module, ReadFile(file));
        Engine::Debug::Log("[vorn] reloaded " + module + " from " + relative);
        ShowError("");
    } catch (const Script::Binding::LuaException& error) {
        std::string text = "reload of " + module + " failed: " + error.Message() +
                           (error.Traceback().empty() ? "" : "\n" + error.Traceback());
        // An error, not an exception: the run goes on with the previous version.
        Engine::Debug::LogError("[vorn] " + text);
        ShowError(text);
    }
}

void GameWatcher::ShowError(const std::string& text) {
    _shownError = text;
    _errorText->SetText(text);
    _errorPanel->SetActive(!text.empty());
}

}  // namespace Vorn::Tools
