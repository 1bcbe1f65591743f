/*
 * Checks playback timing, mixing, resampling and value limits by running audio sources against a
 * headless device at 8000 Hz. Each test builds clips from simple sample functions, acts on a
 * source, then steps the player, which advances the clock and makes the device take frames.
 * Results are read from the source's state or from the device's captured output, which is
 * interleaved stereo: frame n has its left value at 2n and its right at 2n + 1. A capture has to
 * be requested before the step that should fill it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/Exceptions.h"
#include "engine/Player.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/IAudioDevice.h"
#include "engine/content/AudioClip.h"

namespace {

using namespace Engine;

// A clip of `frames` frames; each frame's value is `value(frame, channel)`
// (a whole multiple of 1/32768, so that it survives the 16-bit store exactly).
std::shared_ptr<AudioClip> MakeClip(int frequency, int frames, int channels,
                                    float (*value)(int frame, int channel)) {
    AudioSamples samples;
    samples.channels = channels;
    samples.frequency = frequency;
    for (int i = 0; i < frames; ++i) {
        // Channels are interleaved within each frame. A value of 0.5 is stored as 16384; values
        // must stay below 1, because 32768 does not fit in 16 bits.
        for (int c = 0; c < channels; ++c)
            samples.data.push_back(static_cast<std::int16_t>(std::lround(value(i, c) * 32768)));
    }
    return std::make_shared<AudioClip>("clip", std::move(samples));
}

float Half(int, int) {
    return 0.5f;
}

// Gives each test its own device and player, since gtest builds a new fixture object for every
// test. The device is current just between SetUp and TearDown, so one test's device is not left in
// place for the next.
class AudioTest : public testing::Test {
protected:
    void SetUp() override { IAudioDevice::SetCurrent(device); }
    void TearDown() override { IAudioDevice::SetCurrent(nullptr); }

    // The source starts without a clip on an object that is already active, so tests that set a
    // clip afterwards call Play themselves.
    std::shared_ptr<AudioSource> NewSource() {
        return SceneObject::Create("speaker")->AddComponent<AudioSource>();
    }

    // At 8000 Hz a step of 0.125 s is exactly 1000 frames, and such binary fractions have no float
    // rounding, which keeps the expected times simple.
    std::shared_ptr<HeadlessAudioDevice> device = std::make_shared<HeadlessAudioDevice>(8000);
    Player player;
};

// What a timing row can do before a step. ListenerPause toggles, so using it twice pauses and then
// resumes; SeekHalf sets the position to 0.5 s whatever the clip.
enum class Act {
    None,
    Play,
    Pause,
    UnPause,
    Stop,
    SeekHalf,
    Disable,
    ListenerPause,
    TimeScaleZero
};

// The act is applied first, then the clock is stepped, and only then are the two expected values
// compared. The time is the position in the clip in seconds, so it differs from the stepped time
// when the pitch is not 1.
struct Moment {
    Act act;
    float step;  // seconds stepped after the act
    bool playing;
    float time;
};

// One source's life as a list of moments, each going on from the state the one before left. The
// clip rate is also used as the frame count, which makes every clip one second long at any rate.
struct TimingCase {
    const char* name;
    int clipRate;
    bool loop;
    float pitch;
    std::vector<Moment> moments;
};

// A one-second clip on a device at 8 kHz, stepped by the virtual clock.
const TimingCase TIMING[] = {
    {"plays to its end and stops",
     8000,
     false,
     1,
     {{Act::Play, 0.25f, true, 0.25f},
      {Act::None, 0.5f, true, 0.75f},
      {Act::None, 0.25f, false, 0},
      {Act::None, 0.25f, false, 0}}},
    {"ends inside a frame's step",
     8000,
     false,
     1,
     {{Act::Play, 0.875f, true, 0.875f}, {Act::None, 0.5f, false, 0}}},
    {"loops around its end",
     8000,
     true,
     1,
     {{Act::Play, 0.75f, true, 0.75f},
      {Act::None, 0.5f, true, 0.25f},
      {Act::None, 1.0f, true, 0.25f}}},
    {"pause holds the position",
     8000,
     false,
     1,
     {{Act::Play, 0.25f, true, 0.25f},
      {Act::Pause, 0.5f, false, 0.25f},
      {Act::UnPause, 0.25f, true, 0.5f}}},
    {"Play after Pause goes on",
     8000,
     false,
     1,
     {{Act::Play, 0.25f, true, 0.25f},
      {Act::Pause, 0.5f, false, 0.25f},
      {Act::Play, 0.25f, true, 0.5f}}},
    {"Play while playing starts over",
     8000,
     false,
     1,
     {{Act::Play, 0.5f, true, 0.5f}, {Act::Play, 0.25f, true, 0.25f}}},
    {"stop rewinds",
     8000,
     false,
     1,
     {{Act::Play, 0.5f, true, 0.5f}, {Act::Stop, 0.25f, false, 0}, {Act::None, 0.25f, false, 0}}},
    {"UnPause of a stopped source does nothing", 8000, false, 1, {{Act::UnPause, 0.25f, false, 0}}},
    {"pitch 2 plays twice as fast",
     8000,
     false,
     2,
     {{Act::Play, 0.25f, true, 0.5f}, {Act::None, 0.25f, false, 0}}},
    {"pitch 0.5 plays at half speed",
     8000,
     false,
     0.5f,
     {{Act::Play, 1.0f, true, 0.5f}, {Act::None, 1.0f, false, 0}}},
    {"pitch 0 holds", 8000, false, 0, {{Act::Play, 5.0f, true, 0}}},
    {"a clip at 4 kHz keeps its own time",
     4000,
     false,
     1,
     {{Act::Play, 0.5f, true, 0.5f}, {Act::None, 0.5f, false, 0}}},
    {"a clip at 16 kHz keeps its own time",
     16000,
     true,
     1,
     {{Act::Play, 0.25f, true, 0.25f}, {Act::None, 1.0f, true, 0.25f}}},
    {"seeking moves the position",
     8000,
     false,
     1,
     {{Act::Play, 0.125f, true, 0.125f}, {Act::SeekHalf, 0.25f, true, 0.75f}}},
    {"disabling stops",
     8000,
     false,
     1,
     {{Act::Play, 0.25f, true, 0.25f}, {Act::Disable, 0.25f, false, 0}}},
    {"the listener's pause holds every source",
     8000,
     false,
     1,
     {{Act::Play, 0.25f, true, 0.25f},
      {Act::ListenerPause, 0.5f, true, 0.25f},
      {Act::ListenerPause, 0.25f, true, 0.5f}}},
    {"timeScale does not slow sound",
     8000,
     false,
     1,
     {{Act::TimeScaleZero, 0, false, 0}, {Act::Play, 0.5f, true, 0.5f}}},
};

TEST_F(AudioTest, PlayStateFollowsTheVirtualClock) {
    for (const TimingCase& row : TIMING) {
        auto source = NewSource();
        source->SetClip(MakeClip(row.clipRate, row.clipRate, 1, Half));
        source->SetLoop(row.loop);
        source->SetPitch(row.pitch);
        // Time scale and listener pause belong to no single source, so each row sets them back
        // before its first act.
        Time::SetTimeScale(1);
        AudioListener::SetPause(false);
        for (std::size_t i = 0; i < row.moments.size(); ++i) {
            const Moment& moment = row.moments[i];
            switch (moment.act) {
                case Act::None:
                    break;
                case Act::Play:
                    source->Play();
                    break;
                case Act::Pause:
                    source->Pause();
                    break;
                case Act::UnPause:
                    source->UnPause();
                    break;
                case Act::Stop:
                    source->Stop();
                    break;
                case Act::SeekHalf:
                    source->SetTime(0.5f);
                    break;
                case Act::Disable:
                    source->SetEnabled(false);
                    break;
                case Act::ListenerPause:
                    // A toggle lets one act serve for both directions: the first use holds the
                    // source at 0.25 s, the second lets it run on to 0.5 s.
                    AudioListener::SetPause(!AudioListener::pause());
                    break;
                case Act::TimeScaleZero:
                    Time::SetTimeScale(0);
                    break;
            }
            // The step may be 0, as in the time scale row, where the act is checked without any
            // time passing.
            player.Step(moment.step);
            EXPECT_EQ(source->isPlaying(), moment.playing) << row.name << ", moment " << i;
            EXPECT_FLOAT_EQ(source->time(), moment.time) << row.name << ", moment " << i;
        }
        // Removes the source, so that a looping one does not go on into the next row.
        Object::DestroyImmediate(source->sceneObject());
    }
    // The last row leaves the time scale at 0.
    Time::SetTimeScale(1);
}

TEST_F(AudioTest, TheDeviceTakesExactlyTheFramesOfTheClock) {
    auto source = NewSource();
    source->SetClip(MakeClip(8000, 8000, 1, Half));
    source->Play();
    // Steps whose frames are not whole (1/60 s is 133.33 frames) carry the fraction over.
    for (int i = 0; i < 60; ++i)
        player.Step(1.0f / 60);
    // Dropping the fraction at each step would give 60 times 133, or 7980 frames, 20 too few. The
    // tolerance of one frame covers the float rounding of 1/60.
    EXPECT_NEAR(static_cast<double>(device->consumedFrames()), 8000, 1);
    EXPECT_FALSE(source->isPlaying());
}

// One-shots sound without a clip being set and without changing isPlaying, yet Stop ends them
// together with the clip.
TEST_F(AudioTest, OneShotsPlayBesideTheClipAndStopWithIt) {
    auto source = NewSource();
    auto music = MakeClip(8000, 8000, 1, Half);
    auto click = MakeClip(8000, 800, 1, Half);
    source->PlayOneShot(click);
    EXPECT_FALSE(source->isPlaying());  // one-shots do not make the source play
    // 2000 frames are the whole 0.25 s step, long enough to show both the click and the silence
    // after it.
    device->Capture(2000);
    player.Step(0.25f);
    // The click lasts 0.1 s: 800 frames of sound, then silence.
    EXPECT_FLOAT_EQ(device->captured()[2 * 799], 0.5f);
    // Frames count from 0, so 799 is the last of the click's 800 and 800 is the first silent one.
    // The factor 2 skips over the right channel.
    EXPECT_FLOAT_EQ(device->captured()[2 * 800], 0.0f);

    source->SetClip(music);
    source->Play();
    source->PlayOneShot(click);
    source->Stop();
    // A new capture starts again at index 0, so the check below sees just what follows Stop.
    // Either voice still sounding would give at least 0.5 there.
    device->Capture(100);
    player.Step(0.0125f);
    EXPECT_FLOAT_EQ(device->captured()[0], 0.0f) << "Stop ends the one-shots";
    EXPECT_THROW(source->PlayOneShot(nullptr), Vorn::ArgumentNullException);
}

TEST_F(AudioTest, NoClipMeansNothingPlays) {
    auto source = NewSource();
    source->Play();
    player.Step(0.5f);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(source->time(), 0);
}

TEST_F(AudioTest, PlayOnAwakePlaysAPrefabsClipWhenEnabled) {
    auto object = SceneObject::Create("speaker");
    // The object is inactive while the component is added, so the clip is already in place when
    // activation enables the source. Play is not called here; the start has to come from being
    // enabled.
    object->SetActive(false);
    auto source = object->AddComponent<AudioSource>();
    source->SetClip(MakeClip(8000, 8000, 1, Half));
    object->SetActive(true);
    player.Step(0.25f);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_FLOAT_EQ(source->time(), 0.25f);
}

TEST_F(AudioTest, ADestroyedSourceFallsSilent) {
    auto source = NewSource();
    source->SetClip(MakeClip(8000, 8000, 1, Half));
    source->SetLoop(true);
    source->Play();
    // The local pointer still holds the component after this, so the silence must come from the
    // destruction itself, not from the last reference going away.
    Object::DestroyImmediate(source->sceneObject());
    device->Capture(100);
    player.Step(0.0125f);
    EXPECT_FLOAT_EQ(device->captured()[0], 0.0f);
}

// With no frames there is nothing to loop over, so the source must stop instead of wrapping
// forever. The output is still delivered: 10 silent stereo frames, which are 20 floats.
TEST_F(AudioTest, AnEmptyClipEndsAtOnceEvenLooped) {
    auto source = NewSource();
    source->SetClip(MakeClip(8000, 0, 1, Half));
    source->SetLoop(true);
    source->Play();
    device->Capture(10);
    player.Step(0.125f);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(device->captured(), std::vector<float>(20, 0.0f));
}

TEST_F(AudioTest, ADestroyedClipStopsItsSource) {
    auto source = NewSource();
    auto clip = MakeClip(8000, 8000, 1, Half);
    source->SetClip(clip);
    source->SetLoop(true);
    source->Play();
    player.Step(0.25f);
    // The clip is destroyed while this test still holds a pointer to it, so the source has to
    // notice the destroyed state and not a null pointer. After the next step it is stopped and
    // back at 0, although it was looping.
    Object::DestroyImmediate(clip);
    player.Step(0.25f);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(source->time(), 0);
}

// One source in a mix. The function supplies the clip's sample values, and a positive one-shot
// scale selects PlayOneShot in place of SetClip and Play.
struct Voice {
    int channels;
    float (*value)(int frame, int channel);
    float volume;
    bool mute;
    float oneShotScale;  // 0: played with Play
};

// The voices that sound together and the output expected on each side, the same for every captured
// frame because the clips hold constant values.
struct MixCase {
    const char* name;
    std::vector<Voice> voices;
    float listenerVolume;
    float left;
    float right;
};

// The sides differ in both sign and size, so swapped channels or a mix down to mono would show.
float Split(int, int channel) {
    return channel == 0 ? 0.5f : -0.25f;
}

// Half the size of the other constant, so a sum of the two, 0.75, cannot be mistaken for either
// voice alone.
float Quarter(int, int) {
    return 0.25f;
}

const MixCase MIXES[] = {
    {"one mono clip at full volume", {{1, Half, 1, false, 0}}, 1, 0.5f, 0.5f},
    {"source volume", {{1, Half, 0.5f, false, 0}}, 1, 0.25f, 0.25f},
    {"listener volume", {{1, Half, 1, false, 0}}, 0.5f, 0.25f, 0.25f},
    {"stereo keeps its sides", {{2, Split, 1, false, 0}}, 1, 0.5f, -0.25f},
    {"two sources add", {{1, Half, 1, false, 0}, {1, Quarter, 1, false, 0}}, 1, 0.75f, 0.75f},
    {"the sum is clipped",
     {{1, Half, 1, false, 0}, {1, Half, 1, false, 0}, {1, Half, 1, false, 0}},
     1,
     1.0f,
     1.0f},
    {"mute", {{1, Half, 1, true, 0}, {1, Quarter, 1, false, 0}}, 1, 0.25f, 0.25f},
    {"one-shot scale", {{1, Half, 1, false, 0.5f}}, 1, 0.25f, 0.25f},
    {"one-shot under the source's volume", {{1, Half, 0.5f, false, 0.5f}}, 1, 0.125f, 0.125f},
    {"listener volume 0", {{1, Half, 1, false, 0}}, 0, 0, 0},
};

// Each side is the sum of sample times source volume times one-shot scale times listener volume,
// limited to 1. A one-shot of 0.5 at volume 0.5 and scale 0.5 gives 0.125; three voices of 0.5 add
// up to 1.5 and come out as 1.
TEST_F(AudioTest, MixingAddsVoicesAtTheirVolumes) {
    for (const MixCase& row : MIXES) {
        std::vector<std::shared_ptr<AudioSource>> sources;
        for (const Voice& voice : row.voices) {
            auto source = NewSource();
            source->SetVolume(voice.volume);
            source->SetMute(voice.mute);
            auto clip = MakeClip(8000, 8000, voice.channels, voice.value);
            if (voice.oneShotScale > 0) {
                source->PlayOneShot(clip, voice.oneShotScale);
            } else {
                source->SetClip(clip);
                source->Play();
            }
            // Kept so that all of the row's sources can be destroyed at its end; otherwise they
            // would add to the next row's sum.
            sources.push_back(source);
        }
        AudioListener::SetVolume(row.listenerVolume);
        device->Capture(10);
        player.Step(0.125f);
        // An assertion that ends the test, since the loop below indexes up to 19.
        ASSERT_EQ(device->captured().size(), 20u) << row.name;
        for (int frame = 0; frame < 10; ++frame) {
            EXPECT_FLOAT_EQ(device->captured()[2 * frame], row.left) << row.name << ", " << frame;
            EXPECT_FLOAT_EQ(device->captured()[2 * frame + 1], row.right)
                << row.name << ", " << frame;
        }
        for (auto& source : sources)
            Object::DestroyImmediate(source->sceneObject());
    }
}

// Rises by 1/64 per frame, which is 512 in the 16-bit store, so every step and its half are exact.
// The clips have 64 frames, so the peak is 63/64 and stays in range.
float Ramp(int frame, int) {
    return static_cast<float>(frame) / 64;
}

// A device frame moves the clip position by clip rate / 8000 times pitch. At 4 kHz that is half a
// frame, so every second output value lies midway between two samples and the rise is 1/128. At
// pitch 1.5 the first step lands between samples 1 and 2.
TEST_F(AudioTest, ClipsAreResampledToTheDeviceRate) {
    struct Case {
        const char* name;
        int clipRate;
        float pitch;
        float perFrame;  // the ramp's rise per device frame
    };
    const Case cases[] = {
        {"4 kHz on 8 kHz: halfway values between", 4000, 1, 1.0f / 128},
        {"16 kHz on 8 kHz: every other frame", 16000, 1, 2.0f / 64},
        {"pitch 1.5", 8000, 1.5f, 1.5f / 64},
        {"the device's own rate", 8000, 1, 1.0f / 64},
    };
    for (const Case& row : cases) {
        auto source = NewSource();
        source->SetClip(MakeClip(row.clipRate, 64, 1, Ramp));
        source->SetPitch(row.pitch);
        source->Play();
        // Sixteen frames keep the fastest case, two clip frames at a time, at position 30 or
        // below, well before the ramp ends at 63.
        device->Capture(16);
        player.Step(0.125f);
        for (int frame = 0; frame < 16; ++frame)
            EXPECT_FLOAT_EQ(device->captured()[2 * frame], frame * row.perFrame)
                << row.name << ", frame " << frame;
        Object::DestroyImmediate(source->sceneObject());
    }
}

// Setters bring a value into range without throwing: volumes stay within 0 to 1 and pitch within 0
// to 3, so a negative pitch holds the position and does not play backwards.
TEST_F(AudioTest, ValuesAreClamped) {
    auto source = NewSource();
    source->SetVolume(2);
    EXPECT_EQ(source->volume(), 1);
    // NaN compares false with both limits, so a simple pair of comparisons would let it through;
    // it has to end up as 0.
    source->SetVolume(std::nanf(""));
    EXPECT_EQ(source->volume(), 0);
    source->SetPitch(-1);
    EXPECT_EQ(source->pitch(), 0);
    source->SetPitch(10);
    EXPECT_EQ(source->pitch(), 3);
    AudioListener::SetVolume(1.5f);
    EXPECT_EQ(AudioListener::volume(), 1);
}

TEST(AudioClip, RefusesWhatTheMixerCannotPlay) {
    // The sample argument counts values over all channels, not frames.
    auto make = [](int channels, int frequency, std::size_t samples) {
        AudioSamples data;
        data.channels = channels;
        data.frequency = frequency;
        data.data.resize(samples);
        return std::make_shared<AudioClip>("c", std::move(data));
    };
    // Three values make one whole frame of three channels, so the channel count alone is at fault
    // here. The next line breaks just the frequency limit, and the one after it leaves half a
    // stereo frame over.
    EXPECT_THROW(make(3, 8000, 3), Vorn::ArgumentOutOfRangeException);
    EXPECT_THROW(make(1, 10, 3), Vorn::ArgumentOutOfRangeException);
    EXPECT_THROW(make(2, 8000, 3), Vorn::ArgumentException);
    // 8000 values in two channels are 4000 frames, which last 0.5 s at 8000 Hz.
    EXPECT_FLOAT_EQ(make(2, 8000, 8000)->length(), 0.5f);
}

}  // namespace
