#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Behaviour.h"

namespace Engine {
class Sprite;
}
namespace Engine::UI {
class Image;
}

namespace Vorn::Framework {

// Plays a list of sprites on the image of its object, one cycle in `time`
// seconds, looping or stopping on the last frame. Main thread only.
class SpriteAnim : public Engine::Behaviour {
public:
    std::vector<std::shared_ptr<Engine::Sprite>> AllSprites;
    bool isLoop = true;
    float time = 1;  // seconds per cycle
    bool ignoreTimeScale = false;
    bool autoPlay = true;

    void Play();
    void Pause();
    // Back to the first frame, shown at once.
    void Rewind();
    void Step();
    std::int32_t FrameCount() const { return static_cast<std::int32_t>(AllSprites.size()); }
    std::shared_ptr<Engine::UI::Image> Image();
    bool isPlaying() const { return mIsPlaying; }
    std::int32_t currentFrame() const { return mCurSpriteIndex; }

    std::string TypeName() const override { return "SpriteAnim"; }
    void OnEnable() override;
    void Update() override;

protected:
    std::shared_ptr<Engine::UI::Image> mImage;
    std::int32_t mCurSpriteIndex = -1;
    float mfDelta = 0;  // seconds per frame
    float mtimer = 0;
    bool mIsPlaying = false;
};

}  // namespace Vorn::Framework
