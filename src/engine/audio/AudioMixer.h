#pragma once

#include <memory>
#include <span>

namespace Engine {

class AudioSource;

// Mixes every playing source into the current IAudioDevice. The player calls
// Advance once per frame, right after it advances Time, with the unscaled
// time that passed: the device gets exactly that many frames at its rate
// (the fractions carry over), and each source moves its play position by the
// frames it played, so time, isPlaying and a clip's end follow the player's
// clock, virtual or wall. Sound does not follow Time.timeScale, as a pause
// menu's music keeps playing at timeScale 0. Main thread only.
class AudioMixer {
public:
    // Frames mixed per block handed to the device.
    static constexpr std::size_t BLOCK_FRAMES = 1024;

    static void Advance(double seconds);
    // Forgets every source and fraction and resets AudioListener (a player's
    // start and end).
    static void Reset();

private:
    friend class AudioSource;
    // A source with something to play; it leaves the list once it has none.
    static void Add(const std::shared_ptr<AudioSource>& source);
    static void MixBlock(std::span<float> block, int sampleRate);
};

}  // namespace Engine
