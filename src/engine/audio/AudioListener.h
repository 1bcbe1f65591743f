#pragma once

namespace Engine {

// The ear of the game: one volume over everything mixed, and a pause that
// holds every source where it is (a pause menu). A player's start and end put
// both back (volume 1, not paused). Main thread only.
class AudioListener {
public:
    static float volume() { return _volume; }
    // Clamped to 0..1.
    static void SetVolume(float volume);
    static bool pause() { return _pause; }
    static void SetPause(bool pause) { _pause = pause; }

private:
    friend class AudioMixer;
    static inline float _volume = 1;
    static inline bool _pause = false;
};

}  // namespace Engine
