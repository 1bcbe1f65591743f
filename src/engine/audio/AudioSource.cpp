/*
 * Keeps the play state of one clip and a list of one-shots, and adds both into the mixer's block
 * on request. Play, UnPause and PlayOneShot put the source on the mixer's list; from then on
 * MixInto is called per block, moves the positions and ends what has run out. Pausing and stopping
 * only change state here, and the mixer drops the source at its next block if nothing is left to
 * play.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "base/Exceptions.h"
#include "engine/audio/AudioMixer.h"
#include "engine/content/AudioClip.h"

namespace Engine {

namespace {

float Clamp(float value, float low, float high) {
    // NaN reads as the low end.
    return value == value ? std::clamp(value, low, high) : low;
}

// Adds `clip` from `position` into `block`, `step` clip frames per block
// frame, linearly interpolated. Returns false when a clip that does not loop
// reached its end.
bool MixVoice(const AudioClip& clip, double& position, double step, bool loop, float gain,
              std::span<float> block) {
    const auto& samples = clip.data();
    const std::size_t frames = samples.frameCount();
    const std::size_t channels = static_cast<std::size_t>(samples.channels);
    const double length = static_cast<double>(frames);
    // Brings 16-bit samples into -1..1: -32768 becomes -1 and 32767 lands just under 1.
    constexpr float SCALE = 1.0f / 32768.0f;
    // An empty clip (a WAV file may hold no frames) has nothing to loop over.
    if (frames == 0)
        return false;
    for (std::size_t i = 0; i + 1 < block.size(); i += 2) {
        if (position >= length) {
            if (!loop)
                return false;
            // Keeps the part past the end, so a loop does not drift: position 1003.5 in a clip of
            // 1000 frames goes on at 3.5.
            position = std::fmod(position, length);
        }
        auto index = static_cast<std::size_t>(position);
        auto fraction = static_cast<float>(position - static_cast<double>(index));
        // The last frame blends into frame 0 in a loop, which avoids a jump at the seam; otherwise
        // it blends with itself, so nothing past the data is read.
        std::size_t next = index + 1 < frames ? index + 1 : (loop ? 0 : index);
        const std::int16_t* a = samples.data.data() + index * channels;
        const std::int16_t* b = samples.data.data() + next * channels;
        float left = (a[0] + (b[0] - a[0]) * fraction) * SCALE;
        float right = channels == 2 ? (a[1] + (b[1] - a[1]) * fraction) * SCALE : left;
        block[i] += left * gain;
        block[i + 1] += right * gain;
        position += step;
    }
    // A clip that ends exactly with the block is reported now, not one block later.
    return loop || position < length;
}

}  // namespace

void AudioSource::SetClip(std::shared_ptr<AudioClip> clip) {
    if (clip == _clip)
        return;
    _clip = std::move(clip);
    _state = State::Stopped;
    _position = 0;
}

void AudioSource::SetVolume(float volume) {
    _volume = Clamp(volume, 0, 1);
}

void AudioSource::SetPitch(float pitch) {
    _pitch = Clamp(pitch, 0, 3);
}

float AudioSource::time() const {
    if (Object::IsNull(_clip))
        return 0;
    return static_cast<float>(_position / _clip->frequency());
}

void AudioSource::SetTime(float seconds) {
    if (Object::IsNull(_clip))
        return;
    double frames = static_cast<double>(Clamp(seconds, 0, _clip->length())) * _clip->frequency();
    // The seconds pass through float, so the product may round to just past the end; the frame
    // count caps it.
    _position = std::min(frames, static_cast<double>(_clip->samples()));
}

std::int32_t AudioSource::timeSamples() const {
    return static_cast<std::int32_t>(_position);
}

void AudioSource::SetTimeSamples(std::int32_t frames) {
    if (Object::IsNull(_clip))
        return;
    _position = std::clamp<std::int32_t>(frames, 0, _clip->samples());
}

void AudioSource::Play() {
    if (Object::IsNull(_clip))
        return;
    // Only a paused clip keeps its position; Play on one already playing starts it over.
    if (_state != State::Paused)
        _position = 0;
    _state = State::Playing;
    _paused = false;
    JoinMixer();
}

void AudioSource::Pause() {
    if (_state == State::Playing)
        _state = State::Paused;
    // Set even when the clip is not playing, since it also holds the one-shots.
    _paused = true;
}

void AudioSource::UnPause() {
    if (_state == State::Paused)
        _state = State::Playing;
    _paused = false;
    // The mixer may have dropped the source while it was paused, so it has to join again.
    JoinMixer();
}

void AudioSource::Stop() {
    _state = State::Stopped;
    _position = 0;
    _oneShots.clear();
    _paused = false;
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale) {
    if (Object::IsNull(clip))
        throw Vorn::ArgumentNullException("clip");
    _oneShots.push_back({clip, Clamp(volumeScale, 0, 1), 0});
    JoinMixer();
}

void AudioSource::OnEnable() {
    if (_playOnAwake)
        Play();
}

void AudioSource::OnDisable() {
    Stop();
}

void AudioSource::JoinMixer() {
    if (_inMixer)
        return;
    // Stays set through Pause and Stop until the mixer removes the entry, so a Play before the
    // next block reuses that entry instead of adding a second, which would mix the source twice.
    _inMixer = true;
    AudioMixer::Add(std::static_pointer_cast<AudioSource>(shared_from_this()));
}

bool AudioSource::MixInto(std::span<float> block, int sampleRate) {
    float gain = _mute ? 0.0f : _volume;
    // A clip destroyed under a playing source ends its play.
    if (_state != State::Stopped && Object::IsNull(_clip)) {
        _state = State::Stopped;
        _position = 0;
    }
    if (_state == State::Playing) {
        // Clip frames per device frame: a 24000 Hz clip at pitch 1 on a 48000 Hz device steps by
        // 0.5. At pitch 0 the position stands still.
        double step = static_cast<double>(_clip->frequency()) * _pitch / sampleRate;
        if (!MixVoice(*_clip, _position, step, _loop, gain, block)) {
            _state = State::Stopped;
            _position = 0;
        }
    }
    // One-shots share the source's pitch, volume and mute but never loop.
    if (!_paused) {
        std::erase_if(_oneShots, [&](OneShot& shot) {
            if (Object::IsNull(shot.clip))
                return true;
            double step = static_cast<double>(shot.clip->frequency()) * _pitch / sampleRate;
            return !MixVoice(*shot.clip, shot.position, step, false, gain * shot.volumeScale,
                             block);
        });
    }
    return _state == State::Playing || (!_paused && !_oneShots.empty());
}

}  // namespace Engine
