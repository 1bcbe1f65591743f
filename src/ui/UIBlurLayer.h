#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/Behaviour.h"
#include "engine/Color.h"

namespace Engine {
class Camera;
class Material;
class RenderTexture;
}  // namespace Engine
namespace Engine::UI {
class RawImage;
}

namespace Vorn::Framework::UI {

// Freezes a blurred picture of what its camera sees behind a window. Enabled,
// it lets the camera render once; from that picture it makes a blurred copy
// scaled down by 2^downSampleNum per axis (a down-sampling pass, then
// blurIterations pairs of horizontal and vertical passes), shows it in its raw
// image tinted with blurColor, and switches the camera and itself off. To take
// a new picture, enable the layer and its camera again. Main thread only.
class UIBlurLayer : public Engine::Behaviour {
public:
    // The shader's passes and the property they read.
    static constexpr int DOWN_SAMPLE_PASS = 0;
    static constexpr int HORIZONTAL_PASS = 1;
    static constexpr int VERTICAL_PASS = 2;
    static constexpr const char* DOWN_SAMPLE_VALUE = "_DownSampleValue";

    const std::string& shaderName() const { return _shaderName; }
    void SetShaderName(std::string name) { _shaderName = std::move(name); }
    std::int32_t downSampleNum() const { return _downSampleNum; }
    void SetDownSampleNum(std::int32_t value) { _downSampleNum = value; }
    float blurSpreadSize() const { return _blurSpreadSize; }
    void SetBlurSpreadSize(float value) { _blurSpreadSize = value; }
    std::int32_t blurIterations() const { return _blurIterations; }
    void SetBlurIterations(std::int32_t value) { _blurIterations = value; }
    Engine::Color blurColor() const { return _blurColor; }
    void SetBlurColor(Engine::Color color) { _blurColor = color; }

    std::shared_ptr<Engine::UI::RawImage> rawImage() const { return _rawImage.lock(); }
    void SetRawImage(const std::shared_ptr<Engine::UI::RawImage>& image) { _rawImage = image; }
    std::shared_ptr<Engine::Camera> camera() const { return _camera.lock(); }
    void SetCamera(const std::shared_ptr<Engine::Camera>& camera) { _camera = camera; }
    // The last blurred picture (the one shown), or null.
    const std::shared_ptr<Engine::RenderTexture>& mainTexture() const { return _mainTexture; }
    // The blur material, made from the shader named shaderName on first use.
    std::shared_ptr<Engine::Material> material();

    // Draws `source` into `destination` (of its own size) with one of the blur
    // shader's passes, reading DOWN_SAMPLE_VALUE from `material`.
    static void Blit(const Engine::RenderTexture& source, Engine::RenderTexture& destination,
                     const Engine::Material& material, int pass);

    std::string TypeName() const override { return "UIBlurLayer"; }
    void Awake() override;
    void OnEnable() override;
    bool IsImageEffect() const override { return true; }
    void OnRenderImage(const std::shared_ptr<Engine::RenderTexture>& source,
                       const std::shared_ptr<Engine::RenderTexture>& destination) override;
    void OnDestroy() override;

private:
    std::string _shaderName = "UI/UIBlurLayer";
    std::int32_t _downSampleNum = 2;
    float _blurSpreadSize = 5;
    std::int32_t _blurIterations = 1;
    Engine::Color _blurColor{140.0f / 255.0f, 140.0f / 255.0f, 140.0f / 255.0f, 1};
    std::weak_ptr<Engine::UI::RawImage> _rawImage;
    std::weak_ptr<Engine::Camera> _camera;
    std::shared_ptr<Engine::RenderTexture> _mainTexture;
    std::shared_ptr<Engine::Material> _material;
};

}  // namespace Vorn::Framework::UI
