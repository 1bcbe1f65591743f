#pragma once

#include <string>

#include "engine/Behaviour.h"

namespace Engine {

// A sound as data with its play state: the clip's name, volume, looping, and
// whether it plays (a one-shot stops after clipLength seconds). Main thread only.
class AudioSource : public Behaviour {
public:
    const std::string& clip() const { return _clip; }
    void SetClip(std::string clip) { _clip = std::move(clip); }
    float clipLength() const { return _clipLength; }
    void SetClipLength(float seconds) { _clipLength = seconds; }
    float volume() const { return _volume; }
    void SetVolume(float volume) { _volume = volume; }
    bool loop() const { return _loop; }
    void SetLoop(bool loop) { _loop = loop; }
    bool playOnAwake() const { return _playOnAwake; }
    void SetPlayOnAwake(bool play) { _playOnAwake = play; }
    bool isPlaying() const { return _playing; }
    float time() const { return _time; }

    void Play();
    void Stop();

    std::string TypeName() const override { return "AudioSource"; }
    void Awake() override;
    void Update() override;

private:
    std::string _clip;
    float _clipLength = 1;
    float _volume = 1;
    bool _loop = false;
    bool _playOnAwake = true;
    bool _playing = false;
    float _time = 0;
};

}  // namespace Engine
