/*
 * Computes a blurred picture pixel by pixel on the CPU and shows it in a raw image. Awake finds
 * the camera and image and turns both off; OnEnable turns the camera on, and OnRenderImage shrinks
 * and blurs what it rendered, then switches camera and layer off. Every pass runs through Blit,
 * which reads the tap spacing from the material, so OnRenderImage sets that value before each blur
 * pair.
 */
#include "ui/UIBlurLayer.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/Debug.h"
#include "engine/SceneObject.h"
#include "engine/SystemInfo.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Shader.h"
#include "engine/ui/Image.h"

namespace Vorn::Framework::UI {

namespace {

using Engine::RenderTexture;

struct Pixel {
    float r = 0, g = 0, b = 0, a = 0;
};

// Coordinates outside the picture are clamped, so blur taps past an edge repeat the border texel.
// The texture must be at least 1 by 1.
Pixel Read(const RenderTexture& texture, int x, int y) {
    x = std::clamp(x, 0, texture.width() - 1);
    y = std::clamp(y, 0, texture.height() - 1);
    const std::uint8_t* p = &texture.pixels()[(static_cast<std::size_t>(y) * static_cast<std::size_t>(texture.width()) +
                                                static_cast<std::size_t>(x)) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

// Bilinear at a point in texels (pixel centres at .5).
Pixel Sample(const RenderTexture& texture, float x, float y) {
    x -= 0.5f, y -= 0.5f;
    // Floor, not a plain cast, because x can be negative near the edge: 0.25 becomes -0.25, giving
    // x0 -1 and fx 0.75. A point at 1.5 becomes 1.0 and returns texel 1 unmixed.
    int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
    Pixel a = Read(texture, x0, y0), b = Read(texture, x0 + 1, y0), c = Read(texture, x0, y0 + 1), d = Read(texture, x0 + 1, y0 + 1);
    auto mix = [&](float p, float q, float s, float t) {
        float bottom = p + (q - p) * fx, top = s + (t - s) * fx;
        return bottom + (top - bottom) * fy;
    };
    return {mix(a.r, b.r, c.r, d.r), mix(a.g, b.g, c.g, d.g), mix(a.b, b.b, c.b, d.b), mix(a.a, b.a, c.a, d.a)};
}

void Write(RenderTexture& texture, int x, int y, Pixel p) {
    std::uint8_t* out = &texture.pixels()[(static_cast<std::size_t>(y) * static_cast<std::size_t>(texture.width()) +
                                           static_cast<std::size_t>(x)) * 4];
    // Clamping keeps rounding errors above 1 from wrapping round to dark bytes.
    auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    out[0] = byte(p.r), out[1] = byte(p.g), out[2] = byte(p.b), out[3] = byte(p.a);
}

// A seven-tap Gaussian along one axis, taps `spread` texels apart.
constexpr std::array<float, 7> WEIGHTS = {0.0205f, 0.0855f, 0.232f, 0.324f, 0.232f, 0.0855f, 0.0205f};

}  // namespace

std::shared_ptr<Engine::Material> UIBlurLayer::material() {
    // The shader name counts only when the material is made; a later SetShaderName has no effect
    // until OnDestroy drops the material.
    if (!_material) _material = std::make_shared<Engine::Material>(Engine::Shader::Find(_shaderName));
    return _material;
}

void UIBlurLayer::Blit(const RenderTexture& source, RenderTexture& destination, const Engine::Material& material,
                       int pass) {
    // Source texels per target texel; 1 for the blur passes, which run between textures of equal
    // size.
    float scaleX = static_cast<float>(source.width()) / static_cast<float>(destination.width());
    float scaleY = static_cast<float>(source.height()) / static_cast<float>(destination.height());
    float spread = material.GetFloat(DOWN_SAMPLE_VALUE);
    for (int y = 0; y < destination.height(); ++y) {
        for (int x = 0; x < destination.width(); ++x) {
            float sx = (static_cast<float>(x) + 0.5f) * scaleX, sy = (static_cast<float>(y) + 0.5f) * scaleY;
            Pixel out;
            if (pass == HORIZONTAL_PASS || pass == VERTICAL_PASS) {
                for (int tap = 0; tap < 7; ++tap) {
                    // Taps run from -3 to 3 spreads; a spread of 1.25 reaches 3.75 texels to each
                    // side.
                    float offset = static_cast<float>(tap - 3) * spread;
                    Pixel p = pass == HORIZONTAL_PASS ? Sample(source, sx + offset, sy) : Sample(source, sx, sy + offset);
                    // The weights add up to 1, so an evenly coloured area keeps its brightness.
                    out.r += p.r * WEIGHTS[tap], out.g += p.g * WEIGHTS[tap], out.b += p.b * WEIGHTS[tap], out.a += p.a * WEIGHTS[tap];
                }
            } else {
                // Down-sampling averages the source texels the target texel covers.
                int x0 = static_cast<int>(std::floor(static_cast<float>(x) * scaleX));
                int y0 = static_cast<int>(std::floor(static_cast<float>(y) * scaleY));
                // At least one source texel is taken even when enlarging. From width 4 to 8 the
                // scale is 0.5, so target texel 0 would span 0 to 0 and count would be zero in the
                // division below.
                int x1 = std::max(x0 + 1, static_cast<int>(std::floor(static_cast<float>(x + 1) * scaleX)));
                int y1 = std::max(y0 + 1, static_cast<int>(std::floor(static_cast<float>(y + 1) * scaleY)));
                float count = 0;
                for (int v = y0; v < y1; ++v) {
                    for (int u = x0; u < x1; ++u) {
                        Pixel p = Read(source, u, v);
                        out.r += p.r, out.g += p.g, out.b += p.b, out.a += p.a;
                        count += 1;
                    }
                }
                out.r /= count, out.g /= count, out.b /= count, out.a /= count;
            }
            Write(destination, x, y, out);
        }
    }
}

void UIBlurLayer::Awake() {
    auto owner = sceneObject();
    // References set beforehand win; the layer's own object is only the fallback.
    if (!camera()) _camera = owner->GetComponent<Engine::Camera>();
    if (!rawImage()) _rawImage = owner->GetComponent<Engine::UI::RawImage>();
    if (auto c = camera()) c->SetEnabled(false);
    if (auto image = rawImage()) image->SetEnabled(false);
    if (!Engine::SystemInfo::supportsImageEffects()) {
        // Without image effects no picture will come, so the layer goes off and the raw image is
        // shown as it stands.
        SetEnabled(false);
        if (auto image = rawImage()) image->SetEnabled(true);
        Engine::Debug::LogWarning("Target device not supports UIBlurLayer !!!");
        Engine::Debug::LogWarning(std::string("SystemInfo.supportsImageEffects: ") +
                                  (Engine::SystemInfo::supportsImageEffects() ? "True" : "False"));
    }
}

void UIBlurLayer::OnEnable() {
    // The camera renders once; OnRenderImage then switches both off again.
    if (auto c = camera()) c->SetEnabled(true);
}

void UIBlurLayer::OnRenderImage(const std::shared_ptr<RenderTexture>& source,
                                const std::shared_ptr<RenderTexture>& destination) {
    if (!source) return;
    auto blur = material();
    // Keeps the shift defined for an int and 1 << shift positive. With the default 2, a 1920 by
    // 1080 source becomes 480 by 270 and the spread 5 becomes 1.25.
    int shift = std::clamp(_downSampleNum, 0, 30);
    float scale = 1.0f / static_cast<float>(1 << shift);
    blur->SetFloat(DOWN_SAMPLE_VALUE, _blurSpreadSize * scale);
    // Small sources shifted down to 0 still get one texel.
    int width = std::max(1, source->width() >> shift);
    int height = std::max(1, source->height() >> shift);
    auto current = std::make_shared<RenderTexture>(width, height);
    Blit(*source, *current, *blur, DOWN_SAMPLE_PASS);
    for (int i = 0; i < _blurIterations; ++i) {
        // Each round spaces the taps one texel wider: 1.25, then 2.25 and so on.
        blur->SetFloat(DOWN_SAMPLE_VALUE, _blurSpreadSize * scale + static_cast<float>(i));
        auto horizontal = std::make_shared<RenderTexture>(width, height);
        Blit(*current, *horizontal, *blur, HORIZONTAL_PASS);
        // Each pass writes to a fresh texture, because it reads neighbours that writing in place
        // would already have changed.
        auto vertical = std::make_shared<RenderTexture>(width, height);
        Blit(*horizontal, *vertical, *blur, VERTICAL_PASS);
        current = vertical;
    }
    _mainTexture = current;
    if (auto image = rawImage()) {
        image->SetTexture(_mainTexture);
        image->SetColor(_blurColor);
        image->SetEnabled(true);
    }
    if (auto c = camera()) c->SetEnabled(false);
    SetEnabled(false);
    // A larger destination gets plain enlarged texels here, as this pass does not interpolate.
    if (destination) Blit(*_mainTexture, *destination, *blur, DOWN_SAMPLE_PASS);
}

void UIBlurLayer::OnDestroy() {
    Engine::Object::DestroyImmediate(_material);
    _material.reset();
    if (auto image = rawImage()) {
        // The image lets go of the picture before the layer drops its own reference.
        image->SetTexture(nullptr);
        image->SetEnabled(false);
    }
    _mainTexture.reset();
    if (auto c = camera()) c->SetEnabled(false);
}

}  // namespace Vorn::Framework::UI
