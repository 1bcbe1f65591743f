/*
 * Turns link and quad tags into coloured, clickable text and icons in two stages. A change only
 * raises a flag; the next Update rewrites the source into _customText, which the layout reads, and
 * records each link and icon by character index. When the mesh is built, OnPopulateMesh turns
 * those indexes into vertex positions, four vertices per character, to place the icons and collect
 * the link boxes that OnPointerClick tests. The indexes hold only for the _customText they were
 * computed from, so both must change together.
 */
#include "ui/CustomText.h"

#include <algorithm>
#include <limits>

#include "base/Regex.h"
#include "engine/Debug.h"
#include "engine/SceneObject.h"
#include "engine/content/Sprite.h"
#include "engine/ui/ExecuteEvents.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"
#include "ui/ConfigSpriteAnim.h"
#include "ui/IHyperLinkClickHandler.h"
#include "ui/IconSprite.h"
#include "ui/RichTextMarkup.h"

namespace Vorn::Framework {

using Engine::Rect;
using Engine::SceneObject;
using Engine::Vector2;
using Engine::Vector3;
using Engine::UI::Image;
using Engine::UI::RectTransform;
using Engine::UI::UIVertex;

const Regex& CustomText::ImageRegex() {
    static const Regex regex("<quad (.+?)/>", Regex::Singleline);
    return regex;
}

// "(\w+)\s*=\s*(\S+)" with a word boundary in front: a match never starts
// inside a word whose start did not match, so the results are the same, and a
// long run of letters is scanned once instead of once per letter.
const Regex& CustomText::PairRegex() {
    static const Regex regex("\\b(\\w+)\\s*=\\s*(\\S+)", Regex::Singleline);
    return regex;
}

// Both groups are lazy, so a link ends at the nearest end tag and two links in one text stay
// apart. Singleline lets a link run over line breaks.
const Regex& CustomText::HyperLinkRegex() {
    static const Regex regex("<a(.*?)>(.*?)</a>", Regex::Singleline);
    return regex;
}

namespace {

// Grows `box` (min corner and size) over `point`.
void Encapsulate(Rect& box, Vector3 point) {
    // Works on edges, since moving the min corner alone would also shift the far side. Box {0, 0,
    // 10, 5} and point (-2, 8) give {-2, 0, 12, 8}.
    float minX = std::min(box.x, point.x), minY = std::min(box.y, point.y);
    float maxX = std::max(box.xMax(), point.x), maxY = std::max(box.yMax(), point.y);
    box = {minX, minY, maxX - minX, maxY - minY};
}

// A box must start at a point of the text; starting from an empty rect at the origin would stretch
// it to (0, 0).
Rect PointBox(Vector3 point) {
    return {point.x, point.y, 0, 0};
}

// Boxes hold their edges, as a bounding volume does.
bool BoxContains(const Rect& box, Vector2 point) {
    return point.x >= box.x && point.x <= box.xMax() && point.y >= box.y && point.y <= box.yMax();
}

}  // namespace

CustomText::SpriteLoader CustomText::LoadSprite() const {
    if (_spriteLoader)
        return _spriteLoader;
    return SpriteLoader(&LoadIconSprite);
}

void CustomText::SetVerticesDirty() {
    _change = true;
    Text::SetVerticesDirty();
}

void CustomText::OnEnable() {
    SetAlignByGeometry(true);
    Text::OnEnable();
}

void CustomText::Update() {
    if (!_change)
        return;
    // Links come first because UpdateImage searches the _customText written here. The base
    // SetVerticesDirty is called below because the override would raise _change again and repeat
    // the work every frame.
    UpdateHyperLink();
    UpdateImage();
    _change = false;
    // The layout now stands on the new processed text.
    Text::SetVerticesDirty();
}

void CustomText::LateUpdate() {
    // The canvas rebuilds changed meshes before drawing; that places the icons
    // and measures the links.
    mesh();
}

void CustomText::UpdateHyperLink() {
    // The builder is shared by all instances, so it is emptied here and its result copied to
    // _customText at the end.
    sharedStringBuilder.clear();
    for (auto& link : _hyperLinkInfos) {
        link.boundsList.clear();
        // Box lists go back to a pool so that their memory serves the next links.
        _boundsListPool.push_back(std::move(link.boundsList));
    }
    _hyperLinkInfos.clear();
    const std::string& source = text();
    std::size_t chars = 0;
    std::size_t copied = 0;
    // A link opened before the last '>' that comes ahead of the last end tag
    // always matches; one opened after it never does.
    std::size_t lastEnd = source.rfind("</a>");
    // An end tag at position 0 is handled apart: 0 - 1 would wrap round and make rfind search the
    // whole text.
    std::size_t lastGreater = lastEnd == std::string::npos || lastEnd == 0
                                  ? std::string::npos
                                  : source.rfind('>', lastEnd - 1);
    std::size_t lastStart = lastGreater == std::string::npos ? 0 : lastGreater;
    for (const auto& match :
         RichTextMarkup::Matches(HyperLinkRegex(), source, "<a", "</a>", lastStart)) {
        std::string_view before(source.data() + copied, match.Index() - copied);
        sharedStringBuilder.append(before);
        chars += RichTextMarkup::Length(before);

        std::string color = DefaultHyperLinkColor;
        std::optional<std::string> msg;
        std::string lb = DefaultLB, rb = DefaultRB;
        // Values end at white space, so they can't contain any. A repeated key overwrites the
        // earlier one, and unknown keys are ignored.
        for (const auto& pair : PairRegex().Matches(match.Groups[1].Value)) {
            const std::string& key = pair.Groups[1].Value;
            const std::string& value = pair.Groups[2].Value;
            if (key == "color") {
                color = value;
            } else if (key == "msg") {
                msg = value;
            } else if (key == "lb") {
                lb = value;
            } else if (key == "rb") {
                rb = value;
            }
        }
        std::string tag = "<color=" + color + ">";
        sharedStringBuilder += tag;
        chars += RichTextMarkup::Length(tag);

        HyperLinkInfo info;
        info.msg = std::move(msg);
        info.startIndex = static_cast<std::int32_t>(chars);
        const std::string& linkText = match.Groups[2].Value;
        // The brackets count as part of the link, so they are clickable too.
        std::size_t length = RichTextMarkup::Length(lb) + RichTextMarkup::Length(linkText) +
                             RichTextMarkup::Length(rb);
        info.length = static_cast<std::int32_t>(length);
        if (!_boundsListPool.empty()) {
            info.boundsList = std::move(_boundsListPool.back());
            _boundsListPool.pop_back();
        }
        _hyperLinkInfos.push_back(std::move(info));

        sharedStringBuilder += lb;
        sharedStringBuilder += linkText;
        sharedStringBuilder += rb;
        sharedStringBuilder += "</color>";
        // The 8 is the length of the closing colour tag. For "Hi <a msg=x>you</a>!" there are 3
        // characters before the link and 17 in the default colour tag, so the link starts at 20
        // with length 3, and counting goes on from 31.
        chars += length + 8;
        copied = match.Index() + match.Length();
    }
    // Adds what follows the last link, or the whole source if there was none.
    sharedStringBuilder.append(source, copied, std::string::npos);
    _customText = sharedStringBuilder;
}

void CustomText::UpdateImage() {
    _imageInfos.clear();
    RichTextMarkup::CharCounter counter(_customText);
    for (const auto& match : RichTextMarkup::Matches(ImageRegex(), _customText, "<quad ", "/>")) {
        ImageInfo info;
        info.size = static_cast<float>(fontSize());
        for (const auto& pair : PairRegex().Matches(match.Groups[1].Value)) {
            const std::string& key = pair.Groups[1].Value;
            const std::string& value = pair.Groups[2].Value;
            if (key == "name") {
                info.imageName = value;
            } else if (key == "size") {
                if (!RichTextMarkup::ParseFloat(value, info.size)) {
                    Engine::Debug::LogWarning("CustomText: quad size '" + value +
                                              "' is not a number");
                }
            } else if (key == "anim") {
                if (!RichTextMarkup::ParseInt(value, info.animID)) {
                    Engine::Debug::LogWarning("CustomText: quad anim '" + value +
                                              "' is not a whole number");
                }
            }
        }
        // The match position is an offset into the string, while the mesh is addressed by
        // character.
        info.index = static_cast<std::int32_t>(counter.At(match.Index()));
        _imageInfos.push_back(std::move(info));
    }

    // Adopts icon children that already exist under this object, recognised by name, so they are
    // reused instead of doubled.
    if (_imagePool.empty()) {
        for (auto& image : sceneObject()->GetComponentsInChildren<Image>(true)) {
            if (Engine::Object::IsNull(image) || image->sceneObject()->name() != SubSpriteName)
                continue;
            _imagePool.push_back(std::move(image));
        }
    }
    SpriteLoader loader = LoadSprite();
    for (std::size_t i = 0; i < _imageInfos.size(); ++i) {
        ImageInfo& info = _imageInfos[i];
        auto image = TakeIcon(i);
        std::static_pointer_cast<RectTransform>(image->transform())
            ->SetSizeDelta({info.size, info.size});
        auto anim = image->GetComponent<ConfigSpriteAnim>();
        // A pooled icon may still carry the animation of an earlier tag, which would keep changing
        // its sprite.
        if (info.animID < 0) {
            if (anim)
                anim->SetEnabled(false);
        } else {
            if (!anim)
                anim = image->sceneObject()->AddComponent<ConfigSpriteAnim>();
            anim->PlayByCfg(info.animID);
        }
        // A sprite that can't be loaded makes the icon transparent; white brings back a pooled
        // icon that was cleared before.
        if (!info.imageName.empty()) {
            auto sprite = loader(info.imageName);
            image->SetSprite(sprite);
            image->SetColor(sprite ? Engine::Color::white() : Engine::Color::clear());
        }
        info.image = image;
    }
    // Surplus icons are switched off, not destroyed, so a longer text can take them again.
    for (std::size_t i = _imageInfos.size(); i < _imagePool.size(); ++i)
        _imagePool[i]->sceneObject()->SetActive(false);
}

// Callers count `i` up from 0, so a new icon is appended exactly at index `i`.
std::shared_ptr<Image> CustomText::TakeIcon(std::size_t i) {
    if (i < _imagePool.size()) {
        auto image = _imagePool[i];
        if (!image->sceneObject()->activeSelf())
            image->sceneObject()->SetActive(true);
        return image;
    }
    auto object = SceneObject::Create<RectTransform>(SubSpriteName);
    auto image = object->AddComponent<Image>();
    object->transform()->SetParent(transform(), true);
    // Attaching to the parent can alter the local scale and rotation, so both are reset
    // afterwards.
    object->transform()->SetLocalScale({1, 1, 1});
    object->transform()->SetLocalRotation(Engine::Quaternion::identity());
    _imagePool.push_back(image);
    return image;
}

void CustomText::OnPopulateMesh(std::vector<UIVertex>& verts) {
    const std::size_t count = verts.size();
    for (const auto& info : _imageInfos) {
        // Tag characters have vertices as well, so the index needs no correction. Icons are in
        // text order: once one lies past the end of the mesh, so do those after it.
        std::size_t a = 4 * static_cast<std::size_t>(info.index);
        if (a >= count)
            break;
        // All four corners read the same texture point, so no glyph is drawn under the icon.
        for (std::size_t v = a; v < a + 4; ++v)
            verts[v].uv0 = {0, 0};
        if (info.image && !Engine::Object::IsNull(info.image)) {
            // The fourth vertex serves as the lower left corner of the placeholder; half the size
            // leads from there to the icon's centre.
            Vector3 p = verts[a + 3].position;
            std::static_pointer_cast<RectTransform>(info.image->transform())
                ->SetAnchoredPosition({p.x + info.size / 2, p.y + info.size / 2});
        }
    }
    for (auto& link : _hyperLinkInfos) {
        link.boundsList.clear();
        std::size_t a = 4 * static_cast<std::size_t>(link.startIndex);
        if (a >= count)
            return;
        Rect box = PointBox(verts[a].position);
        // The lowest float keeps the first character from being taken for a line wrap.
        float previousX = std::numeric_limits<float>::lowest();
        for (std::int32_t c = 0; c < link.length; ++c) {
            std::size_t at = a + 4 * static_cast<std::size_t>(c);
            if (at >= count)
                return;  // cut by the rect: no boxes for the rest
            Vector3 v = verts[at].position;
            // Within a line x only grows. After characters at 80 and 90, one at 0 closes the
            // current box and opens a new one.
            if (previousX > v.x) {
                // The link wrapped onto the next line.
                link.boundsList.push_back(box);
                box = PointBox(v);
            }
            for (std::size_t k = at; k < at + 4; ++k)
                Encapsulate(box, verts[k].position);
            previousX = verts[at + 3].position.x;
        }
        // The last line has no wrap after it to close its box.
        link.boundsList.push_back(box);
    }
}

void CustomText::OnPointerClick(Engine::UI::PointerEventData& eventData) {
    // Brings the mesh up to date first, so that the boxes match the present text.
    mesh();
    auto rect = rectTransform();
    if (!rect)
        return;
    auto local = Engine::UI::RectTransformUtility::ScreenPointToLocalPointInRectangle(
        *rect, eventData.position);
    if (!local)
        return;
    // The first box hit in text order wins and the search stops, so one click delivers one
    // message. `msg` is empty when the tag had none.
    for (const auto& link : _hyperLinkInfos) {
        for (const auto& box : link.boundsList) {
            if (!BoxContains(box, *local))
                continue;
            Engine::UI::ExecuteEvents::Execute<IHyperLinkClickHandler>(
                sceneObject(), [&](IHyperLinkClickHandler& handler) {
                    handler.OnHyperLinkClick(eventData, link.msg);
                });
            return;
        }
    }
}

}  // namespace Vorn::Framework
