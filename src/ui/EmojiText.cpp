/*
 * Strips href links from the raw text, draws known bracketed tokens as single quads and maps
 * clicks back to links. SetText runs GetOutputText, which returns the shown text and records the
 * vertex range of each link. OnPopulateMesh then loads the shared table if needed, rewrites the
 * laid-out vertices, four to a character, and turns the link ranges into boxes that OnPointerClick
 * tests. The ranges are counted before any token is drawn, so the mesh build corrects them for the
 * quads it dropped. The table and the string buffer are static and shared by all instances.
 */
#include "ui/EmojiText.h"

#include <cmath>
#include <limits>

#include "asset/AssetManager.h"
#include "asset/IAssetRef.h"
#include "base/Regex.h"
#include "engine/Debug.h"
#include "engine/SceneObject.h"
#include "engine/content/TextAsset.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"
#include "ui/RichTextMarkup.h"

using Engine::Rect;
using Engine::Vector2;
using Engine::Vector3;
using Engine::UI::UIVertex;
using Vorn::Framework::RichTextMarkup;

namespace {

// Keeps empty parts, so column numbers stay fixed: "a,,b" split at the comma gives "a", "" and
// "b". An empty text gives one empty part.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t at = text.find(separator, start);
        parts.push_back(
            text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            return parts;
        start = at + 1;
    }
}

void Encapsulate(Rect& box, Vector3 point) {
    float minX = std::min(box.x, point.x), minY = std::min(box.y, point.y);
    float maxX = std::max(box.xMax(), point.x), maxY = std::max(box.yMax(), point.y);
    box = {minX, minY, maxX - minX, maxY - minY};
}

}  // namespace

EmojiText::EmojiText() : m_OnHrefClick(std::make_shared<HrefClickEvent>()) {}

EmojiText::~EmojiText() = default;

// Group 1 is the href, which ends at whitespace or the closing bracket; group 2 is the link text.
// Singleline lets that text run over line breaks, and the lazy match stops at the first closing
// tag.
const Vorn::Regex& EmojiText::HrefRegex() {
    static const Vorn::Regex regex("<a href=([^>\\n\\s]+)>(.*?)(</a>)", Vorn::Regex::Singleline);
    return regex;
}

// Matches letters and digits in square brackets, with the brackets part of the match, so the table
// keys must have them too.
const Vorn::Regex& EmojiText::EmojiRegex() {
    static const Vorn::Regex regex("\\[[a-z0-9A-Z]+\\]");
    return regex;
}

const std::unordered_map<std::string, EmojiText::EmojiInfo>* EmojiText::EmojiIndex() {
    return s_EmojiIndex ? &*s_EmojiIndex : nullptr;
}

void EmojiText::ResetEmojiIndex() {
    s_EmojiIndex.reset();
}

std::unordered_map<std::string, EmojiText::EmojiInfo> EmojiText::ParseEmojiTable(
    const std::string& text) {
    std::unordered_map<std::string, EmojiInfo> table;
    auto lines = Split(text, '\n');
    for (std::size_t n = 1; n < lines.size(); ++n) {
        const std::string& line = lines[n];
        if (line.empty())
            continue;
        auto columns = Split(line, '\t');
        EmojiInfo info;
        if (columns.size() < 6 || !RichTextMarkup::ParseFloat(columns[2], info.x) ||
            !RichTextMarkup::ParseFloat(columns[3], info.y) ||
            !RichTextMarkup::ParseFloat(columns[4], info.size)) {
            Engine::Debug::LogWarning("Emoji table line " + std::to_string(n + 1) +
                                      " is left out: " + line);
            continue;
        }
        // emplace does not overwrite, so the first line with a key wins and later ones are only
        // logged.
        if (!table.emplace(columns[0], info).second) {
            Engine::Debug::LogWarning("Emoji table line " + std::to_string(n + 1) +
                                      " repeats the key " + columns[0]);
        }
    }
    return table;
}

void EmojiText::SetText(const std::string& value) {
    if (value.empty()) {
        if (text().empty() || m_RichText.empty())
            return;
        m_RichText.clear();
        Text::SetText(GetOutputText(m_RichText));
        SetVerticesDirty();
        return;
    }
    if (value == m_RichText)
        return;
    m_RichText = value;
    Text::SetText(GetOutputText(value));
    SetVerticesDirty();
}

std::string EmojiText::GetOutputText(const std::string& raw) {
    s_TextBuilder.clear();
    m_HrefInfos.clear();
    std::size_t chars = 0;
    std::size_t copied = 0;
    for (const auto& match : RichTextMarkup::Matches(HrefRegex(), raw, "<a href=", "</a>")) {
        std::string_view before(raw.data() + copied, match.Index() - copied);
        s_TextBuilder.append(before);
        chars += RichTextMarkup::Length(before);
        const std::string& linkText = match.Groups[2].Value;
        std::size_t length = RichTextMarkup::Length(linkText);
        HrefInfo info;
        // Four vertices per character: with three characters before a link on "you", startIndex is
        // 12 and endIndex is 4 * 6 - 1 = 23. An empty link text puts endIndex one below
        // startIndex.
        info.startIndex = static_cast<std::int32_t>(4 * chars);
        info.endIndex = static_cast<std::int32_t>(4 * (chars + length)) - 1;
        info.href = match.Groups[1].Value;
        m_HrefInfos.push_back(std::move(info));
        s_TextBuilder += linkText;
        chars += length;
        copied = match.Index() + match.Length();
    }
    s_TextBuilder.append(raw, copied, std::string::npos);
    return s_TextBuilder;
}

// A missing asset and a caught exception both store an empty table, so later mesh builds do not
// try the load again. The instance that loads keeps the asset retained until its OnDestroy.
void EmojiText::LoadEmojiIndex() {
    try {
        auto asset = Vorn::Framework::Asset::AssetManager::LoadAsset(EMOJI_TEXT_PATH);
        auto table =
            asset ? std::dynamic_pointer_cast<Engine::TextAsset>(asset->AssetObject()) : nullptr;
        if (!table) {
            Engine::Debug::LogError(std::string("EmojiText: no emoji table at ") + EMOJI_TEXT_PATH);
            s_EmojiIndex.emplace();
            return;
        }
        emojiTxtAsset = asset;
        emojiTxtAsset->Retain();
        s_EmojiIndex = ParseEmojiTable(table->text());
    } catch (const std::exception& e) {
        Engine::Debug::LogError(std::string("EmojiText: the emoji table cannot be loaded: ") +
                                e.what());
        s_EmojiIndex.emplace();
    }
}

Vector2 EmojiText::RoundingOffset() const {
    auto rect = rectTransform();
    auto canvas = this->canvas();
    auto root = canvas ? canvas->rootCanvas() : nullptr;
    if (!rect || !root || !root->pixelPerfect() ||
        root->renderMode() == Engine::UI::RenderMode::WorldSpace || root->scaleFactor() == 0) {
        return {};
    }
    int anchor = static_cast<int>(alignment());
    // Turns the anchor number into a point from 0 to 1 with y up: 0 is the top left (0, 1), 4 the
    // centre (0.5, 0.5) and 8 the bottom right (1, 0).
    Vector2 pivot{static_cast<float>(anchor % 3) * 0.5f, 1 - static_cast<float>(anchor / 3) * 0.5f};
    Rect r = rect->rect();
    Vector2 point{r.x + r.width * pivot.x, r.y + r.height * pivot.y};
    Vector3 screen = root->WorldToScreen(rect->TransformPoint(point));
    Vector2 snapped{std::round(screen.x), std::round(screen.y)};
    auto local =
        Engine::UI::RectTransformUtility::ScreenPointToLocalPointInRectangle(*rect, snapped);
    // The distance, in local units, that brings the alignment point onto a whole pixel; a failed
    // conversion means no move.
    return local ? *local - point : Vector2{};
}

void EmojiText::OnPopulateMesh(std::vector<UIVertex>& verts) {
    if (!font())
        return;
    if (!s_EmojiIndex)
        LoadEmojiIndex();

    struct Token {
        std::size_t charIndex;
        const EmojiInfo* info;
        std::int32_t len;
    };
    std::vector<Token> tokens;
    const std::string& shown = text();
    if (supportRichText() && !s_EmojiIndex->empty()) {
        RichTextMarkup::CharCounter counter(shown);
        for (const auto& match : RichTextMarkup::Matches(EmojiRegex(), shown, "[", "]")) {
            auto it = s_EmojiIndex->find(match.Value());
            if (it == s_EmojiIndex->end())
                continue;
            // The match gives a byte offset while quads are counted in characters, hence the
            // counter. The token itself is plain ASCII, so its byte length equals its character
            // count.
            tokens.push_back({counter.At(match.Index()), &it->second,
                              static_cast<std::int32_t>(match.Length())});
        }
    }

    // The layout is in the rect's own units, so a unit of the generator is one here.
    const float unit = 1;
    // Every character has its quad in this toolkit's layout, the last one too.
    const std::size_t n = verts.size();
    Vector2 offset = RoundingOffset();
    std::vector<UIVertex> out;
    out.reserve(n);
    std::vector<int> characters;  // what each drawn quad shows, for pictures of the text
    bool drawn = false;
    if (!(offset == Vector2{})) {
        // Off the pixel grid the tokens stay characters.
        for (std::size_t i = 0; i < n; ++i) {
            UIVertex v = verts[i];
            v.position = v.position * unit + Vector3(offset);
            out.push_back(v);
        }
    } else {
        drawn = true;
        float shift = 0;    // R: how far this line's text moves left
        float pending = 0;  // H: what the next line moves by, after a token that wrapped
        float lineBottom = n >= 4 ? verts[3].position.y : 0;
        std::size_t t = 0;
        std::size_t i = 0;
        while (i < n) {
            std::size_t character = i / 4;
            while (t < tokens.size() && tokens[t].charIndex < character)
                ++t;
            if (i % 4 == 0 && t < tokens.size() && tokens[t].charIndex == character && i + 3 < n) {
                const Token& token = tokens[t];
                // y points up, so a top edge below the line's bottom means a new line has begun.
                // It takes over the shift left by a wrapped token, or zero if there was none.
                if (verts[i].position.y < lineBottom) {
                    shift = pending;
                    pending = 0;
                    lineBottom = verts[i + 3].position.y;
                }
                UIVertex tl = verts[i], tr = verts[i + 1], br = verts[i + 2], bl = verts[i + 3];
                // Ends as a square as high as the character: a width of 10 and a height of 24
                // widen to 40, square is 16, and the right edge lands 24 from the left.
                float widen = 3 * (verts[i + 1].position.x - verts[i].position.x);
                tr.position.x += widen;
                br.position.x += widen;
                float square = (tr.position.x - tl.position.x) - (tr.position.y - br.position.y);
                tr.position.x -= square;
                br.position.x -= square;
                float current = shift;
                std::size_t wrapAt = 0;
                bool wrapped = false;
                // Looks back from the token's last character for one still on the first line and
                // closes the gap after the picture: with that character ending at 170 and the
                // square at 124, shift grows by 46. Characters passed on the way have wrapped, and
                // wrapAt ends on the first of them.
                for (std::int32_t j = token.len - 1; j >= 1; --j) {
                    std::size_t k = i + 4 * static_cast<std::size_t>(j);
                    if (k + 3 < n && verts[k + 3].position.y >= verts[i + 3].position.y) {
                        shift = current + (verts[k + 1].position.x - tr.position.x);
                        break;
                    }
                    wrapAt = k;
                    wrapped = true;
                }
                std::size_t after = i + 4 * static_cast<std::size_t>(token.len);
                // The width of the wrapped tail: if it starts at 0 and the next character at 30,
                // the next line moves left by 30.
                if (wrapped && after < n)
                    pending = verts[after].position.x - verts[wrapAt].position.x;
                const EmojiInfo& cell = *token.info;
                // Insets the cell by 1/64 of its side on each edge, so a side of 0.5 is sampled
                // from 0.0078125 to 0.4921875 within the cell.
                float p = cell.size / 64;
                UIVertex* quad[4] = {&tl, &tr, &br, &bl};
                const Vector2 uv[4] = {{cell.x + p, cell.y + cell.size - p},
                                       {cell.x + cell.size - p, cell.y + cell.size - p},
                                       {cell.x + cell.size - p, cell.y + p},
                                       {cell.x + p, cell.y + p}};
                characters.push_back(-1);
                for (int q = 0; q < 4; ++q) {
                    // The picture itself moves by the shift from before the token; the new one is
                    // for the text after it.
                    quad[q]->position.x -= current;
                    quad[q]->position = quad[q]->position * unit;
                    quad[q]->uv1 = uv[q];
                    m_TempVerts[q] = *quad[q];
                    out.push_back(m_TempVerts[q]);
                }
                // Skips all of the token's quads: seven characters, 28 vertices, leave only the
                // four just added.
                i = after;
                ++t;
                continue;
            }
            if (i % 4 == 0 && verts[i].position.y < lineBottom && i + 3 < n) {
                shift = pending;
                pending = 0;
                lineBottom = verts[i + 3].position.y;
            }
            if (i % 4 == 0)
                characters.push_back(static_cast<int>(character));
            UIVertex v = verts[i];
            v.position.x -= shift;
            v.position = v.position * unit;
            out.push_back(v);
            ++i;
        }
    }
    verts = std::move(out);
    if (drawn && !tokens.empty())
        SetMeshCharacters(std::move(characters));

    for (auto& link : m_HrefInfos) {
        std::int64_t start = link.startIndex, end = link.endIndex;
        if (drawn) {
            // A token of len characters became one quad: links after it move back,
            // and a link that holds one ends earlier.
            std::size_t startChar = static_cast<std::size_t>(link.startIndex / 4);
            std::size_t endChar = static_cast<std::size_t>(std::max(link.endIndex, 0) / 4);
            for (const auto& token : tokens) {
                // With a seven-character token at 0 and a link on characters 8 and 9, saved is 24
                // and the range 32 to 39 becomes 8 to 15.
                std::int64_t saved = static_cast<std::int64_t>(token.len - 1) * 4;
                if (token.charIndex < startChar)
                    start -= saved;
                if (token.charIndex < endChar)
                    end -= saved;
            }
        }
        link.boxes.clear();
        // A link whose start lies past the mesh keeps no box and so cannot be clicked.
        if (start < 0 || static_cast<std::size_t>(start) >= verts.size())
            continue;
        Rect box{verts[static_cast<std::size_t>(start)].position.x,
                 verts[static_cast<std::size_t>(start)].position.y, 0, 0};
        // The last vertex is left out without loss: the top left and bottom right corners of that
        // quad already span it.
        for (std::int64_t v = start; v < end && static_cast<std::size_t>(v) < verts.size(); ++v) {
            Vector3 at = verts[static_cast<std::size_t>(v)].position;
            // A vertex left of the box means the link went on in a new line, so the box is closed
            // and another begun.
            if (at.x < box.x) {
                link.boxes.push_back(box);
                box = {at.x, at.y, 0, 0};
            } else {
                Encapsulate(box, at);
            }
        }
        link.boxes.push_back(box);
    }
}

void EmojiText::OnPointerClick(Engine::UI::PointerEventData& eventData) {
    // The boxes are filled by OnPopulateMesh, so the mesh is asked for before they are tested.
    mesh();
    auto rect = rectTransform();
    if (!rect)
        return;
    auto local = Engine::UI::RectTransformUtility::ScreenPointToLocalPointInRectangle(
        *rect, eventData.position);
    if (!local)
        return;
    for (const auto& link : m_HrefInfos) {
        for (const auto& box : link.boxes) {
            if (!box.Contains(*local))
                continue;
            m_OnHrefClick->Invoke(link.href);
            return;
        }
    }
}

void EmojiText::OnDestroy() {
    // The table stays loaded for the other texts; only this hold ends.
    if (emojiTxtAsset) {
        emojiTxtAsset->Release();
        emojiTxtAsset.reset();
    }
    Text::OnDestroy();
}
