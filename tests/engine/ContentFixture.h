/*
 * Builds the shared test content on first use and gives each test a fresh player on it.
 * ContentTest::SetUp points the application at the package that GameContent wrote, and AllSources
 * lets one table of checks run against package and bundle. Loader mode, data path, atlas handlers
 * and loaded bundles outlive a test, so its changes there have to be undone: TearDown does this
 * for the first three, the test itself for bundles.
 */
#pragma once

// The engine content suites' fixture: one game tree (tests/data/content/game)
// made into an app package and into a bundle "game" of its resources and
// scenes, a running player with the loader in lockstep, and captured log lines.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "../support/ContentFixture.h"
#include "../support/TestComponents.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/Player.h"
#include "engine/content/AssetBundle.h"
#include "engine/content/AssetBundleWriter.h"
#include "engine/content/ContentLoader.h"
#include "engine/content/Resources.h"
#include "engine/content/SpriteAtlas.h"
#include "engine/content/SpriteAtlasManager.h"

namespace VornTest {

struct GameContent {
    fs::path tree;
    fs::path package;  // the tree zipped: resources/..., scenes/...
    fs::path bundle;   // "game": every file under resources/ and scenes/

    static const GameContent& Get() {
        // The lambda runs once, at the first call, and later calls give the same files. A test
        // that changes content has to work on its own copy.
        static const GameContent content = [] {
            GameContent c;
            fs::path root = ScratchFolder("engine-game");
            c.tree = PrepareTree("game", root / "tree");
            c.package = root / "game.zip";
            WritePackage(c.tree, c.package);
            Engine::AssetBundleWriter writer("game");
            for (auto& [path, bytes] : FilesUnder(c.tree / "resources"))
                writer.Add(path, std::move(bytes));
            // Resources go in without their folder name but scenes under Scenes/, so
            // resources/Texts/hello.txt is found as Texts/hello.txt.
            for (auto& [path, bytes] : FilesUnder(c.tree / "scenes"))
                writer.Add("Scenes/" + path, std::move(bytes));
            c.bundle = root / "bundles" / "game";
            writer.Write(c.bundle.string());
            return c;
        }();
        return content;
    }
};

class ContentTest : public testing::Test {
protected:
    void SetUp() override {
        RegisterTestComponents();
        Engine::ContentLoader::SetLockstep(true);
        Engine::Application::SetDataPath(GameContent::Get().package.string());
        // Installed before the player is made, so that lines logged while it is constructed are
        // captured too.
        log = Engine::CaptureLogSink::Install();
        player = std::make_unique<Engine::Player>();
    }
    void TearDown() override {
        // The player goes first, while the data path and loader mode it ran with are still set.
        player.reset();
        Engine::SpriteAtlasManager::atlasRequested().Clear();
        Engine::Application::SetDataPath("");
        Engine::ContentLoader::SetLockstep(false);
    }

    std::vector<std::string> Errors() const { return log->Lines(Engine::LogType::Error); }

    std::shared_ptr<Engine::CaptureLogSink> log;
    std::unique_ptr<Engine::Player> player;
};

// One place content comes from, for tables run against each.
struct ContentSource {
    std::string name;
    std::function<std::shared_ptr<Engine::Object>(const std::string& key, const Engine::Type& type)>
        load;
};

inline std::vector<ContentSource> AllSources() {
    return {
        {"resources", [](const std::string& key,
                         const Engine::Type& type) { return Engine::Resources::Load(key, type); }},
        {"bundle",
         [](const std::string& key, const Engine::Type& type) -> std::shared_ptr<Engine::Object> {
             // A bundle stays loaded between calls, so the file is opened by the first and shared
             // by the later ones. Taking the front one relies on no other bundle being loaded.
             auto loaded = Engine::AssetBundle::GetAllLoadedAssetBundles();
             auto bundle =
                 loaded.empty()
                     ? Engine::AssetBundle::LoadFromFile(GameContent::Get().bundle.string())
                     : loaded.front();
             return bundle ? bundle->LoadAsset(key, type) : nullptr;
         }},
    };
}

}  // namespace VornTest
