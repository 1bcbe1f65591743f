/*
 * Records touches frame by frame and plays them back through TouchInput. The builder calls append
 * to the frame under the cursor and return the script for chaining; NextFrame moves the cursor on.
 * Drag, Pinch and Twist are built from those same calls, so they begin at the current frame and
 * leave the cursor on their last one. Playing is const, so a script can be played again.
 */
#include "engine/input/TouchScript.h"

#include <cmath>
#include <numbers>
#include <tuple>

#include "base/Exceptions.h"
#include "engine/Player.h"
#include "engine/input/TouchInput.h"

namespace Engine::Input {

std::vector<TouchScript::Event>& TouchScript::Current() {
    // Grows the list on demand. The reference returned is good only until the next growth.
    if (_frames.size() <= _cursor)
        _frames.resize(_cursor + 1);
    return _frames[_cursor];
}

TouchScript& TouchScript::Down(int fingerId, Vector2 position) {
    Current().push_back({Kind::Down, fingerId, position});
    return *this;
}

TouchScript& TouchScript::Move(int fingerId, Vector2 position) {
    Current().push_back({Kind::Move, fingerId, position});
    return *this;
}

TouchScript& TouchScript::Up(int fingerId, Vector2 position) {
    Current().push_back({Kind::Up, fingerId, position});
    return *this;
}

TouchScript& TouchScript::NextFrame(int count) {
    if (count < 0)
        throw Vorn::ArgumentOutOfRangeException("count");
    Current();
    _cursor += static_cast<std::size_t>(count);
    // Creates the frames up to the new cursor even if nothing follows, so trailing waits count:
    // from frame 0, NextFrame(3) leaves four frames.
    Current();
    return *this;
}

TouchScript& TouchScript::Drag(int fingerId, Vector2 from, Vector2 to, int frames, bool release) {
    if (frames < 1)
        throw Vorn::ArgumentOutOfRangeException("frames");
    Down(fingerId, from);
    // The press has a frame to itself and the moves take the next ones: 0 to 8 in 4 frames gives
    // 2, 4, 6, 8. The last step lands on the target, and the release shares its frame.
    for (int i = 1; i <= frames; ++i) {
        NextFrame();
        Move(fingerId, Vector2::Lerp(from, to, static_cast<float>(i) / static_cast<float>(frames)));
    }
    if (release)
        Up(fingerId, to);
    return *this;
}

TouchScript& TouchScript::Pinch(Vector2 center, float fromDistance, float toDistance, int frames,
                                bool release) {
    if (frames < 1)
        throw Vorn::ArgumentOutOfRangeException("frames");
    auto place = [&](float distance) {
        // The fingers lie level on either side of the centre, half the distance each.
        return std::pair{center - Vector2{distance / 2, 0}, center + Vector2{distance / 2, 0}};
    };
    auto [left, right] = place(fromDistance);
    Down(0, left).Down(1, right);
    for (int i = 1; i <= frames; ++i) {
        NextFrame();
        // From 100 to 200 in 4 frames gives 125, 150, 175 and 200.
        float distance = fromDistance + (toDistance - fromDistance) * static_cast<float>(i) /
                                            static_cast<float>(frames);
        std::tie(left, right) = place(distance);
        Move(0, left).Move(1, right);
    }
    if (release)
        Up(0, left).Up(1, right);
    return *this;
}

TouchScript& TouchScript::Twist(Vector2 center, float radius, float fromDegrees, float toDegrees,
                                int frames, bool release) {
    if (frames < 1)
        throw Vorn::ArgumentOutOfRangeException("frames");
    auto place = [&](float degrees) {
        float radians = degrees * std::numbers::pi_v<float> / 180.0f;
        // The second finger sits at the given angle and the first opposite; rising degrees turn
        // counter-clockwise with y up. Keep each step under 180 degrees, as
        // RotateGestureRecognizer reads a 270-degree step as -90.
        Vector2 arm{std::cos(radians) * radius, std::sin(radians) * radius};
        return std::pair{center - arm, center + arm};
    };
    auto [first, second] = place(fromDegrees);
    Down(0, first).Down(1, second);
    for (int i = 1; i <= frames; ++i) {
        NextFrame();
        float degrees = fromDegrees + (toDegrees - fromDegrees) * static_cast<float>(i) /
                                          static_cast<float>(frames);
        std::tie(first, second) = place(degrees);
        Move(0, first).Move(1, second);
    }
    if (release)
        Up(0, first).Up(1, second);
    return *this;
}

void TouchScript::InjectFrame(int index) const {
    // Moves next to each other in a frame arrive together, as a device reports them.
    std::vector<std::pair<int, Vector2>> moves;
    auto flush = [&] {
        TouchInput::Moves(moves);
        moves.clear();
    };
    for (const Event& event : frame(index)) {
        if (event.kind == Kind::Move) {
            moves.emplace_back(event.fingerId, event.position);
            continue;
        }
        // Sends the waiting moves before the press or lift, keeping the recorded order: Move 0,
        // Move 1, Up 0 arrives as one batch of two and then the lift.
        flush();
        if (event.kind == Kind::Down) {
            TouchInput::Down(event.fingerId, event.position);
        } else {
            TouchInput::Up(event.fingerId, event.position);
        }
    }
    // Delivers moves that end the frame; with none waiting, Moves returns at once.
    flush();
}

void TouchScript::Play(Player& player, float deltaTime,
                       const std::function<void(int)>& afterFrame) const {
    for (int i = 0; i < frameCount(); ++i) {
        // Touches go in before the step, so the step for frame i runs with them already delivered.
        InjectFrame(i);
        player.Step(deltaTime);
        if (afterFrame)
            afterFrame(i);
    }
}

}  // namespace Engine::Input
