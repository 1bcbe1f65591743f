#pragma once

#include <memory>
#include <span>

namespace Engine {

class AudioSource;
class IPlayerSystem;

// Mixes every playing source into the current IAudioDevice. The player runs
// Advance once per frame (after the clock advances, before the fixed steps)
// with the unscaled time that passed, and Reset when it ends, through
// PlayerSystem(): the device gets exactly that many frames at its rate
// (the fractions carry over), and each source moves its play position by the
// frames it played, so time, isPlaying and a clip's end follow the player's
// clock, virtual or wall. Sound does not follow Time.timeScale, as a pause
// menu's music keeps playing at timeScale 0. Main thread only.
class AudioMixer {
public:
    // Frames mixed per block handed to the device.
    static constexpr std::size_t BLOCK_FRAMES = 1024;

    static void Advance(double seconds);
    // Forgets every source and fraction and resets AudioListener (a player's end).
    static void Reset();

    // What the player runs each frame and at its end (the assembled engine installs it).
    static std::shared_ptr<IPlayerSystem> PlayerSystem();

private:
    friend class AudioSource;
    // A source with something to play; it leaves the list once it has none.
    static void Add(const std::shared_ptr<AudioSource>& source);
    static void MixBlock(std::span<float> block, int sampleRate);
};

}  // namespace Engine
