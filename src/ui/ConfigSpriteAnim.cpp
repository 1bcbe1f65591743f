/*
 * Loads a SpriteTable row in a coroutine and hands its frames and timing to the base animation.
 * The component and its image stay disabled during the load, and _animID names the row only once
 * loading has finished.
 */
#include "ui/ConfigSpriteAnim.h"

#include <string>
#include <vector>

#include "engine/Debug.h"
#include "engine/content/Sprite.h"
#include "engine/ui/Image.h"
#include "ui/IconSprite.h"
#include "ui/SpriteTable.h"

namespace Vorn::Framework {

void ConfigSpriteAnim::PlayByCfg(std::int32_t animID) {
    if (animID != _animID) {
        // A newer request replaces a load still running.
        if (_loading && !_loading.IsDone())
            _loading.Stop();
        _loading = StartCoroutine(Load(animID));
    } else if (!enabled()) {
        SetEnabled(true);
    }
}

void ConfigSpriteAnim::OnDisable() {
    // Forgetting the row makes the next PlayByCfg load it again.
    _animID = -1;
}

Engine::Coroutine ConfigSpriteAnim::Load(std::int32_t animID) {
    auto image = Image();
    if (image)
        image->SetEnabled(false);
    SetEnabled(false);
    const SpriteTable::Item* row = SpriteTable::GetItem(animID);
    if (!row) {
        Engine::Debug::LogError("SpriteTable has no animation " + std::to_string(animID));
        // _animID is not set to the missing row, so a later request looks it up again.
        if (image)
            image->SetEnabled(true);
        co_return;
    }
    time = row->_time;
    isLoop = row->_isLoop;
    autoPlay = row->_autoPlay;
    if (row->_spriteList.empty()) {
        SetEnabled(true);
        if (image)
            image->SetEnabled(true);
        _animID = animID;
        co_return;
    }
    // Collected apart from AllSprites, so a load stopped halfway leaves no partial set there.
    std::vector<std::shared_ptr<Engine::Sprite>> frames(row->_spriteList.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        frames[i] = LoadIconSprite(row->_spriteList[i]);
        co_await Engine::NextFrame{};
    }
    AllSprites = std::move(frames);
    SetEnabled(true);  // rewinds, and plays with auto-play
    if (image)
        image->SetEnabled(true);
    _animID = animID;
}

}  // namespace Vorn::Framework
