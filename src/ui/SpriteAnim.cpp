/*
 * Steps an image through a list of sprites on a timer. Update adds up the passed time and calls
 * Step, which moves the index and shows the sprite. The frame length is worked out only in Rewind,
 * so call that after changing the list or the cycle time.
 */
#include "ui/SpriteAnim.h"

#include "engine/Time.h"
#include "engine/content/Sprite.h"
#include "engine/ui/Image.h"

namespace Vorn::Framework {

std::shared_ptr<Engine::UI::Image> SpriteAnim::Image() {
    if (!mImage)
        mImage = GetComponent<Engine::UI::Image>();
    return mImage;
}

void SpriteAnim::OnEnable() {
    Rewind();
    if (autoPlay)
        Play();
}

void SpriteAnim::Play() {
    SetEnabled(true);
    mIsPlaying = true;
}

void SpriteAnim::Pause() {
    mIsPlaying = false;
}

void SpriteAnim::Rewind() {
    if (AllSprites.empty())
        return;
    // Four sprites with a time of 1 give 0.25 seconds each; the check above rules out a zero
    // divisor.
    mfDelta = time / static_cast<float>(AllSprites.size());
    mtimer = 0;
    // Step increments before it shows, so -1 lands on index 0.
    mCurSpriteIndex = -1;
    Step();
}

void SpriteAnim::Step() {
    if (AllSprites.empty())
        return;
    ++mCurSpriteIndex;
    if (mCurSpriteIndex >= FrameCount()) {
        if (isLoop) {
            mCurSpriteIndex = 0;
        } else {
            // The last frame stays shown.
            mCurSpriteIndex = FrameCount() - 1;
            mIsPlaying = false;
        }
    }
    if (auto image = Image())
        image->SetSprite(AllSprites[static_cast<std::size_t>(mCurSpriteIndex)]);
}

void SpriteAnim::Update() {
    if (!mIsPlaying || AllSprites.empty())
        return;
    mtimer += ignoreTimeScale ? Engine::Time::unscaledDeltaTime() : Engine::Time::deltaTime();
    if (mtimer > mfDelta) {
        mtimer = 0;
        Step();
    }
}

}  // namespace Vorn::Framework
