#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/Behaviour.h"

namespace Engine {

class AudioClip;

// Plays an AudioClip: the clip as music or a looped effect (Play, Pause,
// UnPause, Stop, time), and any number of one-shot effects over it
// (PlayOneShot). The AudioMixer moves the play positions as it mixes, so
// isPlaying and time follow the player's clock. Play on a paused source goes
// on from where it paused; Stop ends the one-shots too; disabling the source
// stops it, and enabling it plays its clip again when playOnAwake is set.
// Main thread only.
class AudioSource : public Behaviour {
public:
    const std::shared_ptr<AudioClip>& clip() const { return _clip; }
    // A different clip stops the source.
    void SetClip(std::shared_ptr<AudioClip> clip);
    float volume() const { return _volume; }
    // Clamped to 0..1.
    void SetVolume(float volume);
    float pitch() const { return _pitch; }
    // The speed (and so the tone) of playback, clamped to 0..3.
    void SetPitch(float pitch);
    bool loop() const { return _loop; }
    void SetLoop(bool loop) { _loop = loop; }
    // Plays on silently.
    bool mute() const { return _mute; }
    void SetMute(bool mute) { _mute = mute; }
    bool playOnAwake() const { return _playOnAwake; }
    void SetPlayOnAwake(bool play) { _playOnAwake = play; }

    // The clip plays (false when paused or stopped; one-shots do not count).
    bool isPlaying() const { return _state == State::Playing; }
    // The clip's play position in seconds; setting it seeks (clamped to the clip).
    float time() const;
    void SetTime(float seconds);
    // The same position in the clip's frames.
    std::int32_t timeSamples() const;
    void SetTimeSamples(std::int32_t frames);

    // Does nothing without a clip.
    void Play();
    void Pause();
    void UnPause();
    void Stop();
    // Plays `clip` once at volume x volumeScale, beside whatever else plays.
    // Raises ArgumentNullException for no clip.
    void PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale = 1);

    std::string TypeName() const override { return "AudioSource"; }
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class AudioMixer;
    enum class State { Stopped, Playing, Paused };
    struct OneShot {
        std::shared_ptr<AudioClip> clip;
        float volumeScale;
        double position;
    };

    // Adds what plays into `block` (interleaved stereo at `sampleRate`) and
    // moves the positions on. False once nothing is left to play.
    bool MixInto(std::span<float> block, int sampleRate);
    void JoinMixer();

    std::shared_ptr<AudioClip> _clip;
    float _volume = 1;
    float _pitch = 1;
    bool _loop = false;
    bool _mute = false;
    bool _playOnAwake = true;
    State _state = State::Stopped;
    double _position = 0;  // in the clip's frames
    std::vector<OneShot> _oneShots;
    bool _paused = false;  // the one-shots are held (Pause)
    bool _inMixer = false;
};

}  // namespace Engine
