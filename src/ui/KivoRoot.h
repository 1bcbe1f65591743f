#pragma once

#include <memory>

#include "engine/Behaviour.h"
#include "engine/Vector2.h"

namespace Engine {
class Camera;
}

namespace Vorn::Framework::UI {

// The UI root: the camera that draws the UI and the design resolution the
// windows are made for. A screen narrower than the design (by aspect ratio)
// scales the UI down by the ratio of the two; a wider one keeps scale 1. The
// last root created is the instance. Main thread only.
class KivoRoot : public Engine::Behaviour {
public:
    static constexpr float DEFAULT_SAFE_WIDTH = 70;

    // The last root created, or null.
    static std::shared_ptr<KivoRoot> Instance();
    // The instance's camera; null without an instance.
    static std::shared_ptr<Engine::Camera> UICamera();
    // The instance's design resolution, or 1280 x 720.
    static Engine::Vector2 DesignResolutionRatio();
    static float SafeWidth();
    // Writes the instance's value; nothing without an instance.
    static void SetSafeWidth(float width);
    static float ScreenAspectRatio();
    static float DesignAspectRatio();
    static float ScaleFactor();

    std::shared_ptr<Engine::Camera> m_Camera() const { return _camera.lock(); }
    void SetM_Camera(const std::shared_ptr<Engine::Camera>& camera) { _camera = camera; }
    Engine::Vector2 designResolutionRatio() const { return _designResolutionRatio; }
    void SetDesignResolutionRatio(Engine::Vector2 ratio) { _designResolutionRatio = ratio; }
    // The instance's own value; the static SetSafeWidth writes the current root's.
    float safeWidth() const { return _safeWidth; }
    void SetSafeWidthValue(float width) { _safeWidth = width; }
    // The scale factor as it was when the root was created.
    float scaleFactor() const { return _scaleFactor; }

    std::string TypeName() const override { return "KivoRoot"; }
    void Awake() override;

private:
    std::weak_ptr<Engine::Camera> _camera;
    Engine::Vector2 _designResolutionRatio{1280, 720};
    float _safeWidth = DEFAULT_SAFE_WIDTH;
    float _scaleFactor = 1;
};

}  // namespace Vorn::Framework::UI
