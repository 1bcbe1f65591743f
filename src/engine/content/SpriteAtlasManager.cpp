/*
 * Keeps a table from tag to atlas and falls back on listeners when a tag has no live entry. A
 * listener's answer goes through Register, so the next request for its tag is met from the table.
 */
#include "engine/content/SpriteAtlasManager.h"

#include <unordered_map>

#include "engine/content/SpriteAtlas.h"

namespace Engine {

namespace {
std::unordered_map<std::string, std::weak_ptr<SpriteAtlas>>& Known() {
    static std::unordered_map<std::string, std::weak_ptr<SpriteAtlas>> known;
    return known;
}
}  // namespace

Vorn::Event<std::string, SpriteAtlasManager::AtlasAction>& SpriteAtlasManager::atlasRequested() {
    static auto* event = new Vorn::Event<std::string, AtlasAction>();
    return *event;
}

Vorn::Event<std::shared_ptr<SpriteAtlas>>& SpriteAtlasManager::atlasRegistered() {
    static auto* event = new Vorn::Event<std::shared_ptr<SpriteAtlas>>();
    return *event;
}

std::shared_ptr<SpriteAtlas> SpriteAtlasManager::RequestAtlas(const std::string& tag) {
    auto it = Known().find(tag);
    if (it != Known().end()) {
        auto atlas = it->second.lock();
        if (!Object::IsNull(atlas))
            return atlas;
        // The entry no longer leads to a usable atlas, so it is dropped before asking.
        Known().erase(it);
    }
    std::shared_ptr<SpriteAtlas> answer;
    // The action writes to a local by reference, so a listener must call it before Invoke returns.
    atlasRequested().Invoke(tag, [&answer](std::shared_ptr<SpriteAtlas> atlas) {
        if (!answer && !Object::IsNull(atlas))
            answer = std::move(atlas);
    });
    if (answer)
        Register(answer);
    return answer;
}

void SpriteAtlasManager::Register(const std::shared_ptr<SpriteAtlas>& atlas) {
    if (Object::IsNull(atlas))
        return;
    // A different atlas with the same tag replaces the earlier one; registering the same one again
    // raises no event.
    auto& slot = Known()[atlas->tag()];
    if (slot.lock() == atlas)
        return;
    slot = atlas;
    atlasRegistered().Invoke(atlas);
}

void SpriteAtlasManager::Reset() {
    Known().clear();
}

}  // namespace Engine
