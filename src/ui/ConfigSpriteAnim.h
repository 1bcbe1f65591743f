#pragma once

#include <cstdint>

#include "engine/Coroutine.h"
#include "ui/SpriteAnim.h"

namespace Vorn::Framework {

// A sprite animation played from a row of SpriteTable: loads the row's frames,
// one per frame, then plays them. Main thread only.
class ConfigSpriteAnim : public SpriteAnim {
public:
    // Loads and plays row `animID` unless it is the one playing.
    void PlayByCfg(std::int32_t animID);
    // The row loaded and playing, or -1.
    std::int32_t animID() const { return _animID; }

    std::string TypeName() const override { return "ConfigSpriteAnim"; }
    void OnDisable() override;

private:
    Engine::Coroutine Load(std::int32_t animID);

    std::int32_t _animID = -1;
    Engine::CoroutineHandle _loading;
};

}  // namespace Vorn::Framework
