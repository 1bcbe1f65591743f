#pragma once

// The asset suite's fixture: the content store of tests/data/content/store
// built with the bundle builder into "Bundles/Android/", an app package that
// holds it under assets/ and the same tree under resources/, the file system
// over that package, a running player (loader in lockstep) and captured log.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "../support/ContentFixture.h"
#include "../support/TestComponents.h"
#include "asset/AssetBundleLoader.h"
#include "asset/AssetBundleUtils.h"
#include "asset/AssetManager.h"
#include "asset/BundleBuilder.h"
#include "asset/IAssetRef.h"
#include "asset/ResourceLoader.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/Player.h"
#include "engine/content/ContentLoader.h"
#include "engine/content/Resources.h"
#include "filesystem/AppPackageBuilder.h"
#include "filesystem/InnerPackage.h"
#include "filesystem/OuterPackage.h"

namespace VornTest {

using namespace Vorn::Framework::Asset;

// Where the bundle store lives for a run.
enum class StorePlace { InnerPackage, OuterPackage };

struct StoreContent {
    fs::path tree;     // the store's source folder
    fs::path bundles;  // its built "Bundles/Android" folder
    BundleBuilder::Report report;

    static const StoreContent& Get() {
        static const StoreContent content = [] {
            StoreContent c;
            fs::path root = ScratchFolder("asset-store");
            c.tree = PrepareTree("store", root / "tree");
            c.bundles = root / "Bundles" / "Android";
            c.report = BundleBuilder::Build(c.tree.string(), c.bundles.string());
            return c;
        }();
        return content;
    }
};

class AssetTest : public testing::Test {
protected:
    void SetUp() override {
        RegisterTestComponents();
        Engine::ContentLoader::SetLockstep(true);
        log = Engine::CaptureLogSink::Install();
        player = std::make_unique<Engine::Player>();
    }

    void TearDown() override {
        AssetManager::Reset();
        AssetBundleUtils::Reset();
        player.reset();
        Engine::Application::SetDataPath("");
        Engine::ContentLoader::SetLockstep(false);
    }

    // Writes an app package (store under assets/ unless it goes to the outer
    // package, the tree under resources/, the setting text when given) and
    // brings the file system up over it.
    void MakePackage(const std::optional<std::string>& setting,
                     StorePlace place = StorePlace::InnerPackage,
                     const std::function<void(const fs::path& store)>& editStore = {},
                     const fs::path& bundles = StoreContent::Get().bundles) {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        for (char& c : name) {
            if (c == '/')
                c = '_';
        }
        folder = ScratchFolder("asset/" + name);
        const auto& store = StoreContent::Get();
        fs::path app = folder / "app";
        fs::create_directories(app / "resources");
        fs::copy(store.tree, app / "resources", fs::copy_options::recursive);
        fs::remove(app / "resources" / "bundles.json");
        if (setting)
            WriteText(app / "resources" / "VornAssetManagerSetting.json", *setting);
        fs::path data = folder / "data";
        fs::path storeTarget = place == StorePlace::InnerPackage
                                   ? app / "assets" / "Bundles" / "Android"
                                   : data / "OuterPackage" / "Bundles" / "Android";
        fs::create_directories(storeTarget);
        fs::copy(bundles, storeTarget, fs::copy_options::recursive);
        if (editStore)
            editStore(storeTarget);
        fs::create_directories(app / "assets");
        WriteText(app / "assets" / "readme.txt", "inner package");
        Vorn::Core::FileSystem::AppPackageBuilder::Build(app.string(),
                                                         (folder / "app.zip").string());
        Engine::Application::SetDataPath((folder / "app.zip").string());
        Engine::Resources::Reset();
        Engine::Application::SetPersistentDataPath(data.string());
        Vorn::Core::FileSystem::InnerPackage::Init();
        Vorn::Core::FileSystem::OuterPackage::Init();
    }

    // The package with a setting choosing the loader, then AssetManager::Init.
    void InitWith(bool bundles, const std::string& extra = "",
                  StorePlace place = StorePlace::InnerPackage,
                  const std::function<void(const fs::path& store)>& editStore = {}) {
        std::string setting =
            std::string("{\"usebundleLoader\": ") + (bundles ? "true" : "false") + extra + "}";
        MakePackage(setting, place, editStore);
        AssetManager::Init();
    }

    // A store built from a copy of the tree whose build file `editBuild` changes.
    static fs::path BuildVariantStore(const std::string& name,
                                      const std::function<void(nlohmann::json&)>& editBuild) {
        fs::path root = ScratchFolder("asset-variant-" + name);
        fs::copy(StoreContent::Get().tree, root / "tree", fs::copy_options::recursive);
        auto build = nlohmann::json::parse(ReadFile(root / "tree" / "bundles.json"));
        editBuild(build);
        WriteText(root / "tree" / "bundles.json", build.dump(2));
        BundleBuilder::Build((root / "tree").string(), (root / "Android").string());
        return root / "Android";
    }

    AssetBundleLoader& BundleLoader() {
        return dynamic_cast<AssetBundleLoader&>(*AssetManager::loader());
    }
    ResourceLoader& ResourcesLoader() {
        return dynamic_cast<ResourceLoader&>(*AssetManager::loader());
    }

    std::vector<std::string> Errors() const { return log->Lines(Engine::LogType::Error); }
    std::vector<std::string> Warnings() const { return log->Lines(Engine::LogType::Warning); }

    void Frame() { player->Step(0.02f); }

    fs::path folder;
    std::shared_ptr<Engine::CaptureLogSink> log;
    std::unique_ptr<Engine::Player> player;
};

// A callback that records what it got and, when asked, keeps the handle.
struct Recorder {
    std::vector<std::string>* trace;
    std::string tag;
    bool retain = false;
    std::shared_ptr<IAssetRef>* keep = nullptr;

    AssetLoadCallback Callback() const {
        Recorder self = *this;
        return AssetLoadCallback::FromCallable(
            [self](std::shared_ptr<IAssetRef> assetRef, std::any param) {
                std::string text = self.tag + " " + (assetRef ? assetRef->AssetPath() : "null");
                text += assetRef && assetRef->AssetObject() ? " object" : " none";
                if (auto* p = std::any_cast<int>(&param))
                    text += " param " + std::to_string(*p);
                if (self.retain && assetRef)
                    assetRef->Retain();
                if (self.keep)
                    *self.keep = assetRef;
                self.trace->push_back(text);
            });
    }
};

}  // namespace VornTest
