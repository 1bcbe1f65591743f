// Rich-text markup as a script or a server's text gives it: the first byte
// picks a link-and-icon text (CustomText) laid out and drawn for a frame, or
// an emoji table's text. Ill-formed markup shows as text; only a crash or a
// hang is a fault.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/Debug.h"
#include "engine/Player.h"
#include "engine/SceneObject.h"
#include "engine/content/Sprite.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "ui/CustomText.h"
#include "ui/EmojiText.h"

using Vorn::Framework::CustomText;

namespace {

struct Stage {
    Stage() {
        Engine::Debug::RemoveDefaultSink();
        player = std::make_unique<Engine::Player>();
        auto root = Engine::SceneObject::Create<Engine::UI::RectTransform>("Canvas");
        root->AddComponent<Engine::UI::Canvas>();
        auto object = Engine::SceneObject::Create<Engine::UI::RectTransform>("text");
        object->transform()->SetParent(root->transform(), false);
        std::static_pointer_cast<Engine::UI::RectTransform>(object->transform())
            ->SetSizeDelta({400, 300});
        text = object->AddComponent<CustomText>();
        text->SetFontSize(14);
        text->SetLoadSprite(CustomText::SpriteLoader::FromCallable(
            [](const std::string&) { return std::shared_ptr<Engine::Sprite>(); }));
    }
    std::unique_ptr<Engine::Player> player;
    std::shared_ptr<CustomText> text;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    // Never destroyed: the engine's own statics may go first at exit.
    static Stage& stage = *new Stage;
    std::string markup(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] & 1) {
        (void)EmojiText::ParseEmojiTable(markup);
        return 0;
    }
    stage.text->SetText(markup);
    stage.player->Step(1.0f / 60);
    return 0;
}
