#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Delegate.h"
#include "engine/Rect.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/Text.h"

namespace Vorn {
class Regex;
}
namespace Engine {
class Sprite;
}
namespace Engine::UI {
class Image;
}

namespace Vorn::Framework {

// A text with link tags (<a color=.. msg=.. lb=.. rb=..>text</a>: coloured,
// clickable, delivering their message to IHyperLinkClickHandler components on
// the same object) and quad tags (<quad name=.. size=.. anim=../>: an icon
// object placed over the layout's placeholder, optionally animated). The text
// is processed once per frame after it changed. Main thread only.
class CustomText : public Engine::UI::Text, public Engine::UI::IPointerClickHandler {
public:
    using SpriteLoader = Vorn::Delegate<std::shared_ptr<Engine::Sprite>(const std::string&)>;

    struct ImageInfo {
        std::int32_t index = 0;  // character index of the tag in the processed text
        float size = 0;
        std::shared_ptr<Engine::UI::Image> image;
        std::int32_t animID = -1;
        std::string imageName;
    };
    struct HyperLinkInfo {
        std::optional<std::string> msg;
        std::int32_t startIndex = 0;           // first character in the processed text
        std::int32_t length = 0;               // characters
        std::vector<Engine::Rect> boundsList;  // local space, one per line covered
    };

    static const Vorn::Regex& ImageRegex();
    static const Vorn::Regex& PairRegex();
    static const Vorn::Regex& HyperLinkRegex();
    static constexpr const char* DefaultHyperLinkColor = "#00ff00ff";
    static constexpr const char* DefaultLB = "";
    static constexpr const char* DefaultRB = "";
    static constexpr const char* SubSpriteName = "__sp";

    // The icon sprite source: the one set, or "icons/<name>" from the resources.
    SpriteLoader LoadSprite() const;
    void SetLoadSprite(SpriteLoader loader) { _spriteLoader = std::move(loader); }

    // The processed text, links and icons as of the last processing.
    const std::string& customText() const { return _customText; }
    const std::vector<HyperLinkInfo>& hyperLinkInfos() const { return _hyperLinkInfos; }
    const std::vector<ImageInfo>& imageInfos() const { return _imageInfos; }
    const std::vector<std::shared_ptr<Engine::UI::Image>>& imagePool() const { return _imagePool; }

    void SetVerticesDirty() override;
    std::string TypeName() const override { return "CustomText"; }
    void OnEnable() override;
    void Update() override;
    void LateUpdate() override;
    void OnPointerClick(Engine::UI::PointerEventData& eventData) override;

protected:
    const std::string& TextForLayout() const override { return _customText; }
    void OnPopulateMesh(std::vector<Engine::UI::UIVertex>& verts) override;

private:
    void UpdateHyperLink();
    void UpdateImage();
    std::shared_ptr<Engine::UI::Image> TakeIcon(std::size_t i);

    static inline std::string sharedStringBuilder;
    std::string _customText;
    bool _change = false;
    std::vector<ImageInfo> _imageInfos;
    std::vector<HyperLinkInfo> _hyperLinkInfos;
    std::vector<std::shared_ptr<Engine::UI::Image>> _imagePool;
    std::vector<std::vector<Engine::Rect>> _boundsListPool;
    SpriteLoader _spriteLoader;
};

}  // namespace Vorn::Framework
