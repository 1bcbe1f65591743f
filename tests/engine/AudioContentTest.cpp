/*
 * Builds small sound files once, packs the same tree as a resource package and as an asset bundle,
 * and checks how clips come out of both. The fixture points the application at the shared package
 * and installs the log capture before it creates the player. The tests then load clips directly,
 * asynchronously, through a prefab or after a refresh, and compare the clip data, the logged
 * errors and the playback position. Time moves just through calls to Step, so the expected
 * positions are plain arithmetic.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../support/ContentFixture.h"
#include "VorbisFile.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/Player.h"
#include "engine/SceneObject.h"
#include "engine/audio/AudioSource.h"
#include "engine/content/AssetBundle.h"
#include "engine/content/AssetBundleWriter.h"
#include "engine/content/AudioClip.h"
#include "engine/content/ContentLoader.h"
#include "engine/content/Prefab.h"
#include "engine/content/Resources.h"
#include "support/WavFile.h"

namespace {

using namespace VornTest;

// Sound files under resources/ of a package and in a bundle "sounds", made here:
// a 0.1 s WAV beep, a 0.5 s Ogg Vorbis theme, a prefab whose AudioSource plays
// the beep, and two damaged files.
struct SoundContent {
    fs::path package;
    fs::path bundle;

    static const SoundContent& Get() {
        // A static local runs its initializer on the first call alone, so the files are encoded
        // and packed once and every test in the process reads the same ones. A test that needs to
        // change a package has to make its own.
        static const SoundContent content = [] {
            SoundContent c;
            fs::path root = ScratchFolder("engine-sound");
            fs::path tree = root / "tree";
            WriteFile(tree / "resources/Sounds/beep.wav",
                      Wav({1, 16, 1, 8000}, std::vector<double>(800, 0.5)));
            WriteFile(tree / "resources/Music/theme.ogg", EncodeSine(2, 44100, 22050));
            auto broken = Wav({1, 16, 1, 8000}, std::vector<double>(800, 0.5));
            // The file is a 44-byte header and 800 two-byte samples, 1644 bytes in all. Half of
            // that is 822, which leaves 778 bytes after the header where 1600 are announced; the
            // error text in the damaged clip test depends on these numbers.
            broken.resize(broken.size() / 2);
            WriteFile(tree / "resources/Sounds/broken.wav", broken);
            WriteFile(tree / "resources/Sounds/noise.ogg", std::vector<std::uint8_t>(300, 0x41));
            WriteText(tree / "resources/Prefabs/Speaker.prefab.json", R"({
                "name": "Speaker",
                "components": [{"type": "AudioSource", "fields": {
                    "clip": {"asset": "Sounds/beep"}, "volume": 0.5, "pitch": 2, "loop": true}}]
            })");
            c.package = root / "sound.zip";
            WritePackage(tree, c.package);
            Engine::AssetBundleWriter writer("sounds");
            // The bundle takes its entries from the resources folder itself, so the same short
            // path, such as "Sounds/beep", finds a clip in either place.
            for (auto& [path, bytes] : FilesUnder(tree / "resources"))
                writer.Add(path, std::move(bytes));
            c.bundle = root / "bundles" / "sounds";
            writer.Write(c.bundle.string());
            return c;
        }();
        return content;
    }
};

class AudioContentTest : public testing::Test {
protected:
    void SetUp() override {
        Engine::ContentLoader::SetLockstep(true);
        // Set again for each test, because the refresh test moves the data path to a package of
        // its own.
        Engine::Application::SetDataPath(SoundContent::Get().package.string());
        log = Engine::CaptureLogSink::Install();
        player = std::make_unique<Engine::Player>();
    }
    void TearDown() override {
        // The player goes first, while lockstep loading is still on.
        player.reset();
        Engine::ContentLoader::SetLockstep(false);
    }

    std::shared_ptr<Engine::CaptureLogSink> log;
    std::unique_ptr<Engine::Player> player;
};

struct ClipCase {
    const char* path;
    int channels;
    int frequency;
    int samples;
};

const ClipCase CLIPS[] = {
    {"Sounds/beep", 1, 8000, 800},
    {"Music/theme", 2, 44100, 22050},
};

TEST_F(AudioContentTest, ClipsLoadFromTheResourcesAndFromABundle) {
    auto bundle = Engine::AssetBundle::LoadFromFile(SoundContent::Get().bundle.string());
    ASSERT_NE(bundle, nullptr);
    for (const ClipCase& row : CLIPS) {
        auto fromResources = Engine::Resources::Load<Engine::AudioClip>(row.path);
        auto fromBundle = bundle->LoadAsset<Engine::AudioClip>(row.path);
        // Both routes must give the same figures. The sample count is per channel: the stereo
        // theme has 22050 at 44100 Hz, which is 0.5 s, not 44100.
        for (const auto& clip : {fromResources, fromBundle}) {
            ASSERT_NE(clip, nullptr) << row.path;
            EXPECT_EQ(clip->channels(), row.channels) << row.path;
            EXPECT_EQ(clip->frequency(), row.frequency) << row.path;
            EXPECT_EQ(clip->samples(), row.samples) << row.path;
        }
        EXPECT_EQ(Engine::Resources::Load<Engine::AudioClip>(row.path), fromResources)
            << row.path << ": a loaded clip is kept";
    }
    bundle->Unload(true);
}

TEST_F(AudioContentTest, AnAsynchronousLoadGivesTheClip) {
    auto request =
        Engine::Resources::LoadAsync("Music/theme", Engine::Type::Of<Engine::AudioClip>());
    // One frame is all the request gets before its asset is read.
    player->Step(0.02f);
    auto clip = std::dynamic_pointer_cast<Engine::AudioClip>(request->asset());
    ASSERT_NE(clip, nullptr);
    EXPECT_FLOAT_EQ(clip->length(), 0.5f);
}

TEST_F(AudioContentTest, DamagedClipsAreLoggedByNameAndGiveNull) {
    const std::pair<const char*, const char*> cases[] = {
        {"Sounds/broken",
         "Resources: resources/Sounds/broken.wav: the file ends inside the data chunk (needs 1600 "
         "bytes, 778 left) at offset 44."},
        {"Sounds/noise", "Resources: resources/Sounds/noise.ogg: not an Ogg Vorbis file."},
    };
    for (const auto& [path, error] : cases) {
        // Without the clear, the second case would also see the first one's error, and the
        // comparison below demands exactly one line.
        log->Clear();
        EXPECT_EQ(Engine::Resources::Load<Engine::AudioClip>(path), nullptr) << path;
        EXPECT_EQ(log->Lines(Engine::LogType::Error), std::vector<std::string>{error}) << path;
    }
}

TEST_F(AudioContentTest, APrefabsSourcePlaysItsClipOnTheClock) {
    auto prefab = Engine::Resources::Load<Engine::Prefab>("Prefabs/Speaker");
    ASSERT_NE(prefab, nullptr) << (log->Lines(Engine::LogType::Error).empty()
                                       ? ""
                                       : log->Lines(Engine::LogType::Error)[0]);
    auto speaker = Engine::Object::Instantiate(prefab);
    auto source = speaker->GetComponent<Engine::AudioSource>();
    ASSERT_NE(source, nullptr);
    // Pointers are compared here: the instance must share the clip that Resources keeps, not hold
    // a second one.
    EXPECT_EQ(source->clip(), Engine::Resources::Load<Engine::AudioClip>("Sounds/beep"));
    EXPECT_FLOAT_EQ(source->volume(), 0.5f);
    player->Step(0.125f);
    // playOnAwake: it plays; at pitch 2 the 0.1 s beep looped 2.5 times.
    EXPECT_TRUE(source->isPlaying());
    // 0.125 s at pitch 2 covers 0.25 s of sound; two full laps of 0.1 s leave 0.05 s.
    EXPECT_NEAR(source->time(), 0.05f, 1e-6);
    EXPECT_TRUE(log->Lines(Engine::LogType::Error).empty());
}

// A live reload writes a new package: a held clip takes the new samples in
// place, under the source that plays it.
TEST_F(AudioContentTest, ARefreshGivesAHeldClipItsNewSamples) {
    // A separate folder keeps the package shared by the other tests unchanged.
    fs::path folder = ScratchFolder("engine-sound-refresh");
    fs::path tree = folder / "tree";
    WriteFile(tree / "resources/Sounds/loop.wav",
              Wav({1, 16, 1, 8000}, std::vector<double>(8000, 0.5)));
    fs::path package = folder / "sound.zip";
    WritePackage(tree, package);
    Engine::Application::SetDataPath(package.string());
    auto clip = Engine::Resources::Load<Engine::AudioClip>("Sounds/loop");
    ASSERT_NE(clip, nullptr);
    auto source = Engine::SceneObject::Create("speaker")->AddComponent<Engine::AudioSource>();
    source->SetClip(clip);
    source->SetLoop(true);
    source->Play();
    // The clip lasts 1 s, so this leaves the source at frame 6000, beyond the end of the 4000
    // frames that replace it below.
    player->Step(0.75f);

    WriteFile(tree / "resources/Sounds/loop.wav",
              Wav({1, 16, 1, 8000}, std::vector<double>(4000, 0.25)));
    // The new package is written beside the old one and then renamed over it, so the path in use
    // never holds a half-written file.
    fs::path next = folder / "next.zip";
    WritePackage(tree, next);
    fs::rename(next, package);
    auto refreshed = Engine::Resources::Refresh();
    EXPECT_EQ(refreshed.updated, std::vector<std::string>{"Sounds/loop.wav"});
    EXPECT_TRUE(refreshed.failures.empty());
    EXPECT_EQ(clip->samples(), 4000);
    // The clip must be the same object as before, since the source and other holders keep their
    // pointers to it.
    EXPECT_EQ(Engine::Resources::Load<Engine::AudioClip>("Sounds/loop"), clip);
    // 0.75 s into a clip now 0.5 s long: the loop wraps in the next frame.
    player->Step(0.125f);
    EXPECT_TRUE(source->isPlaying());
    // Frame 6000 plus 1000 for this step is 7000; less one lap of 4000 that is frame 3000, or
    // 0.375 s at 8000 Hz.
    EXPECT_FLOAT_EQ(source->time(), 0.375f);
}

}  // namespace
