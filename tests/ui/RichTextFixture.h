#pragma once

// The rich-text suites' fixture: the content tree tests/data/content/richtext
// (icons under resources/icons, the emoji table, an asset-manager setting for
// the resources loader) made into the app package, a running player with the
// asset manager, an 800 x 600 overlay canvas with an event system, and the log.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../support/ContentFixture.h"
#include "asset/AssetManager.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/Player.h"
#include "engine/SceneObject.h"
#include "engine/Screen.h"
#include "engine/content/ContentLoader.h"
#include "engine/content/Resources.h"
#include "engine/content/Sprite.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "ui/EmojiText.h"
#include "ui/ListComponentTypes.h"

namespace VornTest {

inline const fs::path& RichTextPackage() {
    static const fs::path package = [] {
        fs::path root = ScratchFolder("ui-richtext");
        fs::path tree = PrepareTree("richtext", root / "tree");
        fs::path zip = root / "richtext.zip";
        WritePackage(tree, zip);
        return zip;
    }();
    return package;
}

class RichTextTest : public testing::Test {
protected:
    void SetUp() override {
        Vorn::Framework::RegisterListComponentTypes();
        Engine::Screen::SetResolution(800, 600);
        Engine::ContentLoader::SetLockstep(true);
        Engine::Application::SetDataPath(RichTextPackage().string());
        log = Engine::CaptureLogSink::Install();
        player = std::make_unique<Engine::Player>();
        Vorn::Framework::Asset::AssetManager::Init();
        EmojiText::ResetEmojiIndex();
        auto root = Engine::SceneObject::Create<Engine::UI::RectTransform>("Canvas");
        canvas = root->AddComponent<Engine::UI::Canvas>();
        Engine::SceneObject::Create("EventSystem")->AddComponent<Engine::UI::EventSystem>();
        events = Engine::UI::EventSystem::current();
    }
    void TearDown() override {
        player.reset();
        EmojiText::ResetEmojiIndex();
        Vorn::Framework::Asset::AssetManager::Reset();
        Engine::Application::SetDataPath("");
        Engine::ContentLoader::SetLockstep(false);
        Engine::Screen::SetResolution(1280, 720);
    }

    // A text of type T on a rect of `size` whose pivot is at the canvas centre.
    template <class T>
    std::shared_ptr<T> MakeText(Engine::Vector2 size, int fontSize = 20) {
        auto object = Engine::SceneObject::Create<Engine::UI::RectTransform>("text");
        object->transform()->SetParent(canvas->transform(), false);
        auto rect = std::static_pointer_cast<Engine::UI::RectTransform>(object->transform());
        rect->SetSizeDelta(size);
        rect->SetAnchoredPosition({0, 0});
        auto text = object->template AddComponent<T>();
        text->SetFontSize(fontSize);
        return text;
    }

    // Where a point of a text's local space is on the screen.
    Engine::Vector2 ToScreen(const Engine::Component& text, Engine::Vector2 local) const {
        Engine::Vector3 screen =
            canvas->WorldToScreen(text.transform()->TransformPoint({local.x, local.y, 0}));
        return {screen.x, screen.y};
    }

    void Frames(int count = 1, float dt = 1.0f / 60) {
        for (int i = 0; i < count; ++i)
            player->Step(dt);
    }

    static std::shared_ptr<Engine::Sprite> Icon(const std::string& name) {
        return Engine::Resources::Load<Engine::Sprite>("icons/" + name);
    }

    std::shared_ptr<Engine::CaptureLogSink> log;
    std::unique_ptr<Engine::Player> player;
    std::shared_ptr<Engine::UI::Canvas> canvas;
    std::shared_ptr<Engine::UI::EventSystem> events;
};

}  // namespace VornTest
