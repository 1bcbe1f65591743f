#pragma once

#include <functional>
#include <vector>

#include "engine/Vector2.h"

namespace Engine {
class Player;
}

namespace Engine::Input {

// A scripted sequence of touches, frame by frame, for driving the game without
// a screen: one-finger drags, two-finger pinches and twists, or single events.
// Playing it injects each frame's events the way a device's touches come in
// (TouchInput: the UI first, then the gestures) and then steps the player, so
// input and frame-driven code interleave as on a device. Main thread only.
class TouchScript {
public:
    enum class Kind { Down, Move, Up };
    struct Event {
        Kind kind;
        int fingerId;
        Vector2 position;
    };

    TouchScript& Down(int fingerId, Vector2 position);
    TouchScript& Move(int fingerId, Vector2 position);
    TouchScript& Up(int fingerId, Vector2 position);
    // Later events go into the frame after the current one (or `count` frames on).
    TouchScript& NextFrame(int count = 1);

    // Finger `fingerId` down at `from` in this frame, then one move a frame
    // over `frames` frames to `to`, lifted in the last one when `release`.
    TouchScript& Drag(int fingerId, Vector2 from, Vector2 to, int frames, bool release = true);
    // Fingers 0 and 1 on a horizontal line through `center`, `fromDistance`
    // apart, moving symmetrically to `toDistance` over `frames` frames.
    TouchScript& Pinch(Vector2 center, float fromDistance, float toDistance, int frames,
                       bool release = true);
    // Fingers 0 and 1 opposite each other `radius` from `center`, the line
    // between them turning from `fromDegrees` to `toDegrees` (counter-clockwise).
    TouchScript& Twist(Vector2 center, float radius, float fromDegrees, float toDegrees, int frames,
                       bool release = true);

    int frameCount() const { return static_cast<int>(_frames.size()); }
    const std::vector<Event>& frame(int index) const {
        return _frames.at(static_cast<std::size_t>(index));
    }

    // Injects the events of one frame; consecutive moves go in as one batch.
    void InjectFrame(int index) const;
    // Every frame: inject it, step the player by `deltaTime`, then call
    // `afterFrame(index)` when given.
    void Play(Player& player, float deltaTime,
              const std::function<void(int)>& afterFrame = {}) const;

private:
    std::vector<Event>& Current();

    std::vector<std::vector<Event>> _frames;
    std::size_t _cursor = 0;
};

}  // namespace Engine::Input
