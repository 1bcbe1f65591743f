#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/Event.h"
#include "engine/Rect.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/Text.h"

namespace Vorn {
class Regex;
}
namespace Vorn::Framework::Asset {
class IAssetRef;
}

// The event of a clicked href link of an EmojiText: the link's href.
class HrefClickEvent : public Vorn::Event<std::string> {};

// A text whose bracketed emoji tokens ([smile]) are drawn as square quads
// inside the text mesh, their atlas cell in the second texture coordinate,
// with href links (<a href=..>text</a>) fired through onHrefClick. The emoji
// table comes from a text asset, loaded by the first mesh build of any
// instance. Main thread only.
class EmojiText : public Engine::UI::Text, public Engine::UI::IPointerClickHandler {
public:
    static constexpr const char* EMOJI_TEXT_PATH = "Other/TextAsset/Emoji/emoji_txt";

    struct EmojiInfo {
        float x = 0, y = 0, size = 0;  // the atlas cell: bottom-left corner and side
        std::int32_t len = 0;          // characters of the matched token
    };
    struct HrefInfo {
        std::int32_t startIndex = 0;  // first vertex in the shown text
        std::int32_t endIndex = 0;    // last vertex
        std::string href;
        std::vector<Engine::Rect> boxes;  // local space
    };

    EmojiText();
    ~EmojiText() override;

    // Reads the processed text; setting stores the raw text and processes it.
    void SetText(const std::string& value) override;
    const std::string& richText() const { return m_RichText; }
    const std::shared_ptr<HrefClickEvent>& onHrefClick() const { return m_OnHrefClick; }
    void SetOnHrefClick(std::shared_ptr<HrefClickEvent> event) { m_OnHrefClick = std::move(event); }
    const std::vector<HrefInfo>& hrefInfos() const { return m_HrefInfos; }

    // The shared table, or null before the first mesh build loaded it.
    static const std::unordered_map<std::string, EmojiInfo>* EmojiIndex();
    // Parses a table text: a header line, then lines of tab-separated columns
    // (key, -, x, y, size, ...); bad lines are logged and left out.
    static std::unordered_map<std::string, EmojiInfo> ParseEmojiTable(const std::string& text);
    // Forgets the shared table (tools and tests that start over).
    static void ResetEmojiIndex();
    // Uses this table instead of loading one (tools and benchmarks without a package).
    static void SetEmojiIndex(std::unordered_map<std::string, EmojiInfo> table) {
        s_EmojiIndex = std::move(table);
    }

    std::string TypeName() const override { return "EmojiText"; }
    void OnPointerClick(Engine::UI::PointerEventData& eventData) override;
    void OnDestroy() override;

protected:
    void OnPopulateMesh(std::vector<Engine::UI::UIVertex>& verts) override;

private:
    static const Vorn::Regex& HrefRegex();
    static const Vorn::Regex& EmojiRegex();
    std::string GetOutputText(const std::string& raw);
    void LoadEmojiIndex();
    // The snap of the alignment point to the canvas's pixel grid.
    Engine::Vector2 RoundingOffset() const;

    static inline std::optional<std::unordered_map<std::string, EmojiInfo>> s_EmojiIndex;
    static inline std::string s_TextBuilder;
    std::shared_ptr<Vorn::Framework::Asset::IAssetRef> emojiTxtAsset;
    std::string m_RichText;
    Engine::UI::UIVertex m_TempVerts[4];
    std::vector<HrefInfo> m_HrefInfos;
    std::shared_ptr<HrefClickEvent> m_OnHrefClick;
};
