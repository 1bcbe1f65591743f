#include "engine/ui/DrawList.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <tuple>
#include <typeinfo>
#include <unordered_map>

#include "engine/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Font.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace Engine::UI {

void DrawClip::Intersect(const DrawClip& o) {
    xMin = std::max(xMin, o.xMin), yMin = std::max(yMin, o.yMin);
    xMax = std::min(xMax, o.xMax), yMax = std::min(yMax, o.yMax);
}

bool FillShape::Inside(float u, float v) const {
    if (amount >= 1)
        return true;
    if (amount <= 0)
        return false;
    switch (method) {
        case Image::FillMethod::Horizontal:
            return origin == 1 ? u >= 1 - amount : u <= amount;
        case Image::FillMethod::Vertical:
            return origin == 1 ? v >= 1 - amount : v <= amount;
        default:
            break;
    }
    // Radial fills sweep a sector around a centre; clockwise from its end
    // with the larger angle (y up), counter-clockwise from the other.
    constexpr float PI = 3.14159265f;
    Vector2 centre{0.5f, 0.5f};
    float low = 0, sweep = 2 * PI;
    switch (method) {
        case Image::FillMethod::Radial90: {
            // Corners: bottom left, top left, top right, bottom right.
            static constexpr Vector2 corners[] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
            static constexpr float lows[] = {0, -PI / 2, PI, PI / 2};
            centre = corners[origin & 3];
            low = lows[origin & 3];
            sweep = PI / 2;
            break;
        }
        case Image::FillMethod::Radial180: {
            // Edges: bottom, left, top, right.
            static constexpr Vector2 edges[] = {{0.5f, 0}, {0, 0.5f}, {0.5f, 1}, {1, 0.5f}};
            static constexpr float lows[] = {0, -PI / 2, PI, PI / 2};
            centre = edges[origin & 3];
            low = lows[origin & 3];
            sweep = PI;
            break;
        }
        default: {
            // Starts pointing at the bottom, right, top or left edge.
            static constexpr float starts[] = {-PI / 2, 0, PI / 2, PI};
            low = starts[origin & 3] - sweep;
            break;
        }
    }
    float angle = std::atan2(v - centre.y, u - centre.x);
    float turned = clockwise ? (low + sweep) - angle : angle - low;
    turned = std::fmod(turned, 2 * PI);
    if (turned < 0)
        turned += 2 * PI;
    return turned <= amount * sweep;
}

namespace {

// How a canvas's points land on screen, as Canvas::WorldToScreen places them,
// with its view camera looked up once for all the points of a graphic.
class ScreenMapping {
public:
    explicit ScreenMapping(const Canvas& canvas) : _camera(canvas.viewCamera()) {
        // Overlay canvases and orthographic cameras keep parallelograms and have
        // no point to fold through.
        if (_camera && !_camera->orthographic())
            _nearPlane = _camera->nearClipPlane();
    }

    // `points` (local to `transform`) on screen, in place.
    void ToScreen(const Transform& transform, std::span<Vector3> points) const {
        transform.TransformPoints(points);
        if (!_camera) {
            for (auto& point : points)
                point.z = 0;
            return;
        }
        for (auto& point : points)
            point = _camera->WorldToScreenPoint(point);
    }

    // The screen quads of rects local to `rect`, in the order given.
    std::vector<ScreenQuad> Quads(const RectTransform& rect, std::span<const Rect> locals) const {
        static std::vector<Vector3> corners;
        corners.clear();
        for (const Rect& local : locals)
            AppendCorners(local, corners);
        ToScreen(rect, corners);
        std::vector<ScreenQuad> quads(locals.size());
        for (std::size_t q = 0; q < quads.size(); ++q)
            quads[q] = QuadOf(&corners[q * 4]);
        return quads;
    }

    ScreenQuad Quad(const RectTransform& rect, const Rect& local) const {
        std::array<Vector3, 4> corners{{{local.xMin(), local.yMin(), 0},
                                        {local.xMin(), local.yMax(), 0},
                                        {local.xMax(), local.yMax(), 0},
                                        {local.xMax(), local.yMin(), 0}}};
        ToScreen(rect, corners);
        return QuadOf(corners.data());
    }

    bool Perspective() const { return _nearPlane.has_value(); }

private:
    static void AppendCorners(const Rect& local, std::vector<Vector3>& corners) {
        corners.insert(corners.end(), {{local.xMin(), local.yMin(), 0},
                                       {local.xMin(), local.yMax(), 0},
                                       {local.xMax(), local.yMax(), 0},
                                       {local.xMax(), local.yMin(), 0}});
    }

    // The quad of four corners on screen.
    ScreenQuad QuadOf(const Vector3* screen) const {
        ScreenQuad quad;
        quad.perspective = _nearPlane.has_value();
        for (std::size_t i = 0; i < 4; ++i) {
            quad.corners[i] = {screen[i].x, screen[i].y};
            if (_nearPlane)
                quad.depths[i] = screen[i].z;
            quad.behindCamera = quad.behindCamera || (_nearPlane && screen[i].z <= *_nearPlane);
        }
        return quad;
    }

    std::shared_ptr<Camera> _camera;
    std::optional<float> _nearPlane;  // perspective cameras only
};

DrawClip ScreenBounds(const Canvas& canvas, const RectTransform& rect) {
    DrawClip bounds{1e30f, 1e30f, -1e30f, -1e30f, {}};
    for (const auto& corner : rect.GetWorldCorners()) {
        Vector3 screen = canvas.WorldToScreen(corner);
        bounds.xMin = std::min(bounds.xMin, screen.x),
        bounds.xMax = std::max(bounds.xMax, screen.x);
        bounds.yMin = std::min(bounds.yMin, screen.y),
        bounds.yMax = std::max(bounds.yMax, screen.y);
    }
    return bounds;
}

// The rows an item over `quads` may reach inside `clip`.
void Reach(DrawItem& item, std::span<const ScreenQuad> quads) {
    item.low = 1e30f, item.high = -1e30f;
    for (const ScreenQuad& quad : quads) {
        for (const Vector2& corner : quad.corners) {
            item.low = std::min(item.low, corner.y);
            item.high = std::max(item.high, corner.y);
        }
    }
    item.low = std::max(item.low, item.clip.yMin);
    item.high = std::min(item.high, item.clip.yMax);
}

// --- glyphs ---

// Shared, so a glyph an item holds outlives the cache dropping it.
std::shared_ptr<const GlyphBitmap> CachedGlyph(const Font& font, char32_t codePoint, float size) {
    // Keyed by the font's instance id, never reused, not its address: a font
    // freed and another made in its place must not draw the old one's glyphs.
    using Key = std::tuple<std::int32_t, char32_t, int>;
    static std::map<Key, std::shared_ptr<const GlyphBitmap>> cache;
    // Sizes a 64th of a pixel apart draw the same; the cache stays bounded.
    Key key{font.GetInstanceID(), codePoint, static_cast<int>(std::lround(size * 64))};
    auto found = cache.find(key);
    if (found != cache.end())
        return found->second;
    if (cache.size() > 4096)
        cache.clear();
    auto glyph = std::make_shared<const GlyphBitmap>(
        font.RasterizeGlyph(codePoint, static_cast<float>(std::get<2>(key)) / 64));
    return cache.emplace(key, std::move(glyph)).first->second;
}

// Texels a screen pixel spans at least, either way, when a glyph is seen in
// perspective. Rasterised at the screen's own size along its height and sampled
// at pixel centres, a far glyph squeezed into a few rows lost the partly covered
// rows along its edges (far labels on a tilted map showed cut-off bottoms).
constexpr float PERSPECTIVE_OVERSAMPLING = 4;
// The largest em size in pixels a glyph is rasterised at for that.
constexpr float LARGEST_OVERSAMPLED_EM = 160;

std::optional<DrawItem> TextItem(const ScreenMapping& mapping, const RectTransform* rect,
                                 Text& text, const DrawClip& clip, float alpha) {
    if (!rect)
        return {};
    const auto& placed = text.placedGlyphs();
    auto font = text.font();
    if (!font)
        return {};
    // The distance on screen between a glyph's foot and top gives the pixels
    // per local unit where it stands (in perspective a far glyph is rasterised
    // smaller than a near one); cells keep their box.
    // Three a placed quad (unused for cells): foot, top and the foot one unit to the right.
    static std::vector<Vector3> heights;
    static std::vector<Rect> boxes;
    heights.clear();
    for (const PlacedGlyph& at : placed) {
        heights.push_back(at.cell ? Vector3{} : at.foot);
        heights.push_back(at.cell ? Vector3{} : at.top);
        heights.push_back(at.cell ? Vector3{} : Vector3{at.foot.x + 1, at.foot.y, 0});
    }
    mapping.ToScreen(*rect, heights);
    DrawItem item;
    item.kind = DrawItem::Kind::Text;
    item.clip = clip;
    // Without a readable second texture a cell draws nothing.
    item.sampler = TextureSampler::ForTexture(text.secondTexture());
    boxes.clear();
    bool perspective = mapping.Perspective();
    for (std::size_t g = 0; g < placed.size(); ++g) {
        const PlacedGlyph& at = placed[g];
        TextQuad drawn;
        if (at.cell) {
            if (!item.sampler.valid())
                continue;
            boxes.push_back(at.box);
            drawn.tint.a = at.color.a * alpha;
            drawn.from = at.from, drawn.to = at.to;
            item.glyphs.push_back(std::move(drawn));
            continue;
        }
        Vector2 foot{heights[3 * g].x, heights[3 * g].y};
        Vector2 top{heights[3 * g + 1].x, heights[3 * g + 1].y};
        Vector2 right{heights[3 * g + 2].x, heights[3 * g + 2].y};
        // Pixels per local unit up the glyph and along its line.
        float up = Vector2::Distance(foot, top) / at.localHeight;
        float along = Vector2::Distance(foot, right);
        if (up <= 0 || (perspective && along <= 0))
            continue;
        // Texels per local unit.
        float scale = up;
        if (perspective) {
            scale = std::min(PERSPECTIVE_OVERSAMPLING * std::max(up, along),
                             LARGEST_OVERSAMPLED_EM / at.size);
        }
        auto glyph = CachedGlyph(*font, at.codePoint, at.size * scale);
        if (glyph->coverage.empty())
            continue;
        float left = at.penX + static_cast<float>(glyph->offsetX) / scale;
        float boxTop = at.baseline - static_cast<float>(glyph->offsetY) / scale;
        float width = static_cast<float>(glyph->width) / scale;
        float height = static_cast<float>(glyph->height) / scale;
        Rect box{left, boxTop - height, width, height};
        if (perspective) {
            // Widened by a pixel each way, so the pixels the glyph's edges
            // cover in part are drawn with the part they cover.
            float padX = 1 / along, padY = 1 / up;
            box = {left - padX, boxTop - height - padY, width + 2 * padX, height + 2 * padY};
            drawn.area = true;
            drawn.origin = {-padX * scale, (height + padY) * scale};
            drawn.across = {box.width * scale, -box.height * scale};
            drawn.footprint = {scale / along, scale / up};
        }
        boxes.push_back(box);
        drawn.tint = at.color;
        drawn.tint.a *= alpha;
        drawn.glyph = std::move(glyph);
        item.glyphs.push_back(std::move(drawn));
    }
    if (item.glyphs.empty())
        return {};
    std::vector<ScreenQuad> quads = mapping.Quads(*rect, boxes);
    for (std::size_t q = 0; q < quads.size(); ++q)
        item.glyphs[q].quad = quads[q];
    Reach(item, quads);
    return item;
}

// --- images ---

FillShape FillOf(const Image& image) {
    return {image.fillMethod(), image.fillOrigin(), image.fillAmount(), image.fillClockwise()};
}

std::optional<DrawItem> ImageItem(const ScreenMapping& mapping, const RectTransform* rect,
                                  const Image& image, const DrawClip& clip, float alpha) {
    if (!rect)
        return {};
    DrawItem item;
    item.clip = clip;
    item.tint = image.color();
    item.tint.a *= alpha;
    item.type = image.type();
    item.fill = FillOf(image);
    Rect local = rect->rect();
    item.sampler = TextureSampler::ForSprite(image.overrideSprite());
    if (!item.sampler.valid()) {
        // No sprite: the rect in the image's colour, as a white texture would give.
        item.kind = DrawItem::Kind::Solid;
        item.quad = mapping.Quad(*rect, local);
        Reach(item, {&item.quad, 1});
        return item;
    }
    item.kind = DrawItem::Kind::Sprite;
    Vector2 spriteSize = item.sampler.size();  // local units at the canvas's 100 pixels per unit
    if (image.preserveAspect() &&
        (image.type() == Image::Type::Simple || image.type() == Image::Type::Filled) &&
        spriteSize.x > 0 && spriteSize.y > 0) {
        float aspect = spriteSize.x / spriteSize.y;
        if (local.width / local.height > aspect) {
            float width = local.height * aspect;
            local = {local.x + (local.width - width) / 2, local.y, width, local.height};
        } else {
            float height = local.width / aspect;
            local = {local.x, local.y + (local.height - height) / 2, local.width, height};
        }
    }
    item.quad = mapping.Quad(*rect, local);
    Reach(item, {&item.quad, 1});
    if (image.type() == Image::Type::Sliced) {
        SpriteBorder border = item.sampler.border();  // local units
        float width = local.width, height = local.height;
        float horizontal = border.left + border.right, vertical = border.bottom + border.top;
        float sx = horizontal > width && horizontal > 0 ? width / horizontal : 1;
        float sy = vertical > height && vertical > 0 ? height / vertical : 1;
        item.slice = {width,
                      height,
                      border.left * sx,
                      border.right * sx,
                      border.bottom * sy,
                      border.top * sy,
                      item.sampler.borderUv()};
    } else if (image.type() == Image::Type::Tiled) {
        item.tile = {local.width, local.height, spriteSize.x > 0 ? spriteSize.x : local.width,
                     spriteSize.y > 0 ? spriteSize.y : local.height};
    }
    return item;
}

std::optional<DrawItem> RawImageItem(const ScreenMapping& mapping, const RectTransform* rect,
                                     const RawImage& image, const DrawClip& clip, float alpha) {
    if (!rect)
        return {};
    DrawItem item;
    item.kind = DrawItem::Kind::Raw;
    item.clip = clip;
    item.tint = image.color();
    item.tint.a *= alpha;
    item.sampler = TextureSampler::ForTexture(image.texture());
    item.uvRect = image.uvRect();
    item.quad = mapping.Quad(*rect, rect->rect());
    Reach(item, {&item.quad, 1});
    return item;
}

// --- the scene ---

// The mask of a Mask's graphic: only an image with a sprite has a shape of
// its own; without one the mask clips to its rect alone.
std::shared_ptr<const DrawMask> MaskOf(const SceneObject& owner, const Canvas& root,
                                       const DrawClip& bounds) {
    auto image = owner.GetComponent<Image>();
    if (!image || !image->isActiveAndEnabled() ||
        !TextureSampler::ForSprite(image->overrideSprite()).valid() || bounds.empty())
        return {};
    auto graphic =
        ImageItem(ScreenMapping(root), image->rectTransform().get(), *image, DrawClip{}, 1);
    if (!graphic)
        return {};
    return std::make_shared<const DrawMask>(
        DrawMask{std::move(*graphic), {bounds.xMin, bounds.yMin, bounds.xMax, bounds.yMax, {}}});
}

struct Placement {
    std::shared_ptr<Graphic> graphic;
    const RectTransform* rect = nullptr;     // the graphic's, if it has one
    const ScreenMapping* mapping = nullptr;  // the root canvas's, that places it on screen
    int sortingOrder = 0;
    int depth = 0;
    DrawClip clip;
};

// What the walk down a root canvas knows of the level it is at.
struct Level {
    const Canvas* root = nullptr;
    const ScreenMapping* mapping = nullptr;
    // The sorting order of the graphics here: their nearest enabled canvas's.
    int sortingOrder = 0;
};

// What a component is to the walk below, asked once per concrete class.
constexpr unsigned CANVAS = 1, MASK = 2, RECT_MASK = 4, GRAPHIC = 8;

unsigned KindOf(const Component& component) {
    static std::unordered_map<const std::type_info*, unsigned> kinds;
    const std::type_info* type = &typeid(component);
    auto found = kinds.find(type);
    if (found != kinds.end())
        return found->second;
    auto* any = const_cast<Component*>(&component);
    unsigned kind = (dynamic_cast<Canvas*>(any) ? CANVAS : 0u) |
                    (dynamic_cast<Mask*>(any) ? MASK : 0u) |
                    (dynamic_cast<RectMask2D*>(any) ? RECT_MASK : 0u) |
                    (dynamic_cast<Graphic*>(any) ? GRAPHIC : 0u);
    return kinds.emplace(type, kind).first->second;
}

void Collect(const std::shared_ptr<Transform>& transform, Level level, DrawClip clip, int& depth,
             std::vector<Placement>& placed) {
    auto owner = transform->sceneObject();
    if (!owner || !owner->activeInHierarchy())
        return;
    const auto& components = owner->components();
    unsigned present = 0;
    for (const auto& component : components) {
        unsigned kind = KindOf(*component);
        // The first canvas of an object decides, as for Graphic::canvas.
        if ((kind & CANVAS) && !(present & CANVAS)) {
            auto& canvas = dynamic_cast<Canvas&>(*component);
            if (canvas.isActiveAndEnabled())
                level.sortingOrder = canvas.effectiveSortingOrder();
        }
        present |= kind;
    }
    auto* rect = ComponentCast<RectTransform>(transform.get());
    bool hidesOwnGraphic = false;
    bool clipsOwnGraphic = false;  // a rect mask clips its own graphic too
    DrawClip childClip = clip;
    if (rect && (present & MASK)) {
        for (const auto& component : components) {
            if (!(KindOf(*component) & MASK))
                continue;
            auto& mask = dynamic_cast<Mask&>(*component);
            if (!mask.isActiveAndEnabled())
                continue;
            childClip.Intersect(ScreenBounds(*level.root, *rect));
            if (auto shape = MaskOf(*owner, *level.root, childClip))
                childClip.masks.push_back(std::move(shape));
            hidesOwnGraphic = hidesOwnGraphic || !mask.showMaskGraphic();
        }
    }
    if (rect && (present & RECT_MASK)) {
        bool first = true;
        for (const auto& component : components) {
            if (!(KindOf(*component) & RECT_MASK))
                continue;
            if (dynamic_cast<RectMask2D&>(*component).isActiveAndEnabled()) {
                childClip.Intersect(ScreenBounds(*level.root, *rect));
                clipsOwnGraphic = clipsOwnGraphic || first;
            }
            first = false;
        }
    }
    if (present & GRAPHIC) {
        for (const auto& component : components) {
            if (!(KindOf(*component) & GRAPHIC))
                continue;
            ++depth;
            auto graphic = std::dynamic_pointer_cast<Graphic>(component);
            if (!graphic->isActiveAndEnabled() || hidesOwnGraphic)
                continue;
            // A mask shows its graphic whole.
            placed.push_back({std::move(graphic), rect, level.mapping, level.sortingOrder, depth,
                              clipsOwnGraphic ? childClip : clip});
        }
    }
    for (const auto& child : transform->children())
        Collect(child, level, childClip, depth, placed);
}

std::vector<std::shared_ptr<Canvas>> RootCanvases(const std::function<bool(const Canvas&)>& keep) {
    std::vector<std::shared_ptr<Canvas>> roots;
    for (const auto& canvas : Canvas::AllCanvases()) {
        if (canvas->isRootCanvas() && keep(*canvas))
            roots.push_back(canvas);
    }
    return roots;
}

std::vector<std::shared_ptr<Canvas>> CanvasesOf(const Camera& camera) {
    return RootCanvases([&](const Canvas& canvas) {
        auto owner = canvas.sceneObject();
        int layerBit = owner ? (1 << (owner->layer() & 31)) : 1;
        return !canvas.isOverlay() && canvas.viewCamera().get() == &camera &&
               (camera.cullingMask() & layerBit) != 0;
    });
}

std::optional<DrawList::Clear> ClearOf(const Camera& camera) {
    if (camera.clearFlags() != CameraClearFlags::SolidColor &&
        camera.clearFlags() != CameraClearFlags::Skybox)
        return std::nullopt;
    return DrawList::Clear{camera.pixelRect(), camera.backgroundColor()};
}

}  // namespace

std::vector<DrawItem> DrawList::ForCanvases(const std::vector<std::shared_ptr<Canvas>>& roots) {
    LayoutRebuilder::PerformUpdate();
    std::vector<ScreenMapping> mappings;
    mappings.reserve(roots.size());
    std::vector<Placement> placed;
    int depth = 0;
    for (const auto& root : roots) {
        mappings.emplace_back(*root);
        auto start = root->transform();
        // A root's own graphics find their canvas from it upwards.
        auto nearest = Canvas::NearestTo(*start);
        Level level{root.get(), &mappings.back(), nearest ? nearest->effectiveSortingOrder() : 0};
        Collect(start, level, DrawClip{}, depth, placed);
    }
    std::stable_sort(placed.begin(), placed.end(), [](const Placement& a, const Placement& b) {
        if (a.sortingOrder != b.sortingOrder)
            return a.sortingOrder < b.sortingOrder;
        return a.depth < b.depth;
    });
    std::vector<DrawItem> items;
    items.reserve(placed.size());
    for (auto& at : placed) {
        if (at.clip.empty())
            continue;
        auto owner = at.graphic->sceneObject();
        float alpha = owner ? CanvasGroup::AlphaFor(*owner) : 1;
        if (alpha <= 0)
            continue;
        std::optional<DrawItem> item;
        if (auto* text = ComponentCast<Text>(at.graphic.get())) {
            item = TextItem(*at.mapping, at.rect, *text, at.clip, alpha);
        } else if (auto* image = ComponentCast<Image>(at.graphic.get())) {
            item = ImageItem(*at.mapping, at.rect, *image, at.clip, alpha);
        } else if (auto* raw = ComponentCast<RawImage>(at.graphic.get())) {
            item = RawImageItem(*at.mapping, at.rect, *raw, at.clip, alpha);
        }
        if (item)
            items.push_back(std::move(*item));
    }
    return items;
}

DrawList::Pass DrawList::ForCamera(const Camera& camera) {
    Pass pass;
    pass.clear = ClearOf(camera);
    pass.items = ForCanvases(CanvasesOf(camera));
    return pass;
}

std::vector<DrawList::Pass> DrawList::ForScreen() {
    std::vector<Pass> passes;
    for (const auto& camera : Camera::allCameras()) {
        if (!camera->targetTexture())
            passes.push_back(ForCamera(*camera));
    }
    passes.push_back({std::nullopt, ForCanvases(RootCanvases(
                                        [](const Canvas& canvas) { return canvas.isOverlay(); }))});
    return passes;
}

}  // namespace Engine::UI
