#include "windowed/SdlAudioDevice.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/Debug.h"
#include "engine/Player.h"
#include "engine/SceneObject.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/IAudioDevice.h"
#include "engine/content/AudioClip.h"

using namespace Engine;
using Engine::Windowed::SdlAudioDevice;

namespace {

namespace fs = std::filesystem;

// Picks SDL's audio driver for the devices the test opens.
class AudioDriver {
public:
    explicit AudioDriver(const char* driver) { SDL_setenv("SDL_AUDIODRIVER", driver, 1); }
    ~AudioDriver() { SDL_setenv("SDL_AUDIODRIVER", "dummy", 1); }
};

// The first `maxFloats` stereo float samples the disk driver wrote so far (it
// goes on writing silence for as long as the device is open).
std::vector<float> ReadFloats(const fs::path& path, std::size_t maxFloats) {
    std::ifstream file(path, std::ios::binary);
    std::vector<float> floats(maxFloats);
    file.read(reinterpret_cast<char*>(floats.data()),
              static_cast<std::streamsize>(maxFloats * sizeof(float)));
    floats.resize(static_cast<std::size_t>(file.gcount()) / sizeof(float));
    return floats;
}

// SDL's disk driver writes what the device plays to a file, as fast as
// SDL_DISKAUDIODELAY lets it: the mixed frames reach it as they were made.
TEST(SdlAudioDevice, TheDiskDriverPlaysTheSubmittedFrames) {
    fs::path out = fs::path(testing::TempDir()) / "sdl-disk-audio.raw";
    fs::remove(out);
    SDL_setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    SDL_setenv("SDL_DISKAUDIODELAY", "5", 1);
    AudioDriver driver("disk");
    auto device = SdlAudioDevice::Open();
    ASSERT_NE(device, nullptr);
    ASSERT_GT(device->sampleRate(), 0);
    const std::size_t frames = static_cast<std::size_t>(device->sampleRate()) / 10;
    std::vector<float> tone(2 * frames);
    for (std::size_t i = 0; i < frames; ++i) {
        tone[2 * i] = 0.5f;
        tone[2 * i + 1] = -0.25f;
    }
    device->Submit(tone);
    const std::size_t lead =
        static_cast<std::size_t>(SdlAudioDevice::LEAD_SECONDS * device->sampleRate());
    // The driver may have written silence of its own before the first frames
    // were queued: the tone starts after at least the lead.
    std::vector<float> played;
    std::size_t first = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        const std::size_t prefix = 2 * static_cast<std::size_t>(device->sampleRate()) * 4;
        played = ReadFloats(out, prefix);
        first = 0;
        while (first < played.size() && played[first] == 0.0f)
            ++first;
        if (first + 2 * frames <= played.size() || played.size() == prefix)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    device.reset();
    ASSERT_LE(first + 2 * frames, played.size()) << "the tone did not reach the file";
    EXPECT_GE(first, 2 * lead);
    for (std::size_t i = 0; i < frames; ++i) {
        ASSERT_EQ(played[first + 2 * i], 0.5f) << "frame " << i;
        ASSERT_EQ(played[first + 2 * i + 1], -0.25f) << "frame " << i;
    }
}

TEST(SdlAudioDevice, ABacklogIsDroppedRatherThanPlayedLate) {
    SDL_setenv("SDL_DISKAUDIOFILE", (fs::path(testing::TempDir()) / "sdl-backlog.raw").c_str(), 1);
    // A slow disk "device", so that nearly nothing drains while the test queues.
    SDL_setenv("SDL_DISKAUDIODELAY", "200", 1);
    AudioDriver driver("disk");
    auto device = SdlAudioDevice::Open();
    ASSERT_NE(device, nullptr);
    auto bytesOf = [&](double seconds) {
        return static_cast<std::size_t>(seconds * device->sampleRate()) * 2 * sizeof(float);
    };
    std::vector<float> block(2 * static_cast<std::size_t>(device->sampleRate() / 5), 0.1f);
    for (int i = 0; i < 5; ++i)
        device->Submit(block);  // a second of sound in one go, as a stalled loop catches up
    EXPECT_LE(device->queuedBytes(),
              bytesOf(SdlAudioDevice::MAX_QUEUED_SECONDS) + bytesOf(0.2) + bytesOf(0.001));
}

TEST(SdlAudioDevice, NoDeviceWarnsAndTheGameKeepsItsSoundClock) {
    auto log = CaptureLogSink::Install();
    std::shared_ptr<SdlAudioDevice> device;
    {
        AudioDriver driver("no-such-driver");
        device = SdlAudioDevice::Open();
    }
    EXPECT_EQ(device, nullptr);
    auto warnings = log->Lines(LogType::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("No audio device ("), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find("the game plays without sound."), std::string::npos) << warnings[0];

    IAudioDevice::SetCurrent(device);  // null: the headless device
    Player player;
    AudioSamples samples;
    samples.frequency = 8000;
    samples.data.assign(8000, 100);
    auto source = SceneObject::Create("speaker")->AddComponent<AudioSource>();
    source->SetClip(std::make_shared<AudioClip>("beep", std::move(samples)));
    source->Play();
    player.Step(0.5f);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_FLOAT_EQ(source->time(), 0.5f);
    player.Step(0.5f);
    EXPECT_FALSE(source->isPlaying());
}

}  // namespace
