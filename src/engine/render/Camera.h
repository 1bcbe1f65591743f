#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "base/EnumNames.h"
#include "engine/Behaviour.h"
#include "engine/Color.h"
#include "engine/Rect.h"
#include "engine/Vector3.h"
#include "engine/render/Ray.h"

namespace Engine {

class RenderTexture;

enum class CameraClearFlags { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };

// A view into the scene: perspective or orthographic projection of what its
// culling mask selects onto its viewport rect of the screen (or of its target
// texture). It looks along its transform's forward axis; scale is ignored.
// Screen points are pixels from the bottom left; z of a screen or viewport
// point is the distance in front of the camera. Main thread only.
class Camera : public Behaviour {
public:
    // The first enabled camera tagged "MainCamera", or null.
    static std::shared_ptr<Camera> main();
    // Enabled cameras by depth, lowest first.
    static std::vector<std::shared_ptr<Camera>> allCameras();

    float fieldOfView() const { return _fieldOfView; }  // vertical, degrees
    void SetFieldOfView(float degrees) { _fieldOfView = degrees; }
    bool orthographic() const { return _orthographic; }
    void SetOrthographic(bool orthographic) { _orthographic = orthographic; }
    float orthographicSize() const {
        return _orthographicSize;
    }  // half the view height in world units
    void SetOrthographicSize(float size) { _orthographicSize = size; }
    float nearClipPlane() const { return _near; }
    void SetNearClipPlane(float distance) { _near = distance; }
    float farClipPlane() const { return _far; }
    void SetFarClipPlane(float distance) { _far = distance; }
    float depth() const { return _depth; }
    void SetDepth(float depth) { _depth = depth; }
    int cullingMask() const { return _cullingMask; }
    void SetCullingMask(int mask) { _cullingMask = mask; }
    CameraClearFlags clearFlags() const { return _clearFlags; }
    void SetClearFlags(CameraClearFlags flags) { _clearFlags = flags; }
    Color backgroundColor() const { return _backgroundColor; }
    void SetBackgroundColor(Color color) { _backgroundColor = color; }
    // Viewport in 0..1 of the target.
    Rect rect() const { return _rect; }
    void SetRect(const Rect& rect) { _rect = rect; }
    std::shared_ptr<RenderTexture> targetTexture() const { return _targetTexture; }
    void SetTargetTexture(std::shared_ptr<RenderTexture> texture) {
        _targetTexture = std::move(texture);
    }

    Rect pixelRect() const;
    int pixelWidth() const { return static_cast<int>(pixelRect().width); }
    int pixelHeight() const { return static_cast<int>(pixelRect().height); }
    float aspect() const;

    Vector3 WorldToViewportPoint(Vector3 world) const;
    Vector3 ViewportToWorldPoint(Vector3 viewport) const;
    Vector3 WorldToScreenPoint(Vector3 world) const;
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    Vector3 ScreenToViewportPoint(Vector3 screen) const;
    Vector3 ViewportToScreenPoint(Vector3 viewport) const;
    Ray ScreenPointToRay(Vector3 screen) const;
    Ray ViewportPointToRay(Vector3 viewport) const;

    // The image this camera's render pass hands to image effects as their source.
    std::shared_ptr<RenderTexture> frameTexture();

    std::string TypeName() const override { return "Camera"; }
    void OnEnable() override;
    void OnDisable() override;

private:
    float _fieldOfView = 60;
    bool _orthographic = false;
    float _orthographicSize = 5;
    float _near = 0.3f;
    float _far = 1000;
    float _depth = 0;
    int _cullingMask = -1;
    CameraClearFlags _clearFlags = CameraClearFlags::Skybox;
    Color _backgroundColor{0.19f, 0.3f, 0.47f, 0};
    Rect _rect{0, 0, 1, 1};
    std::shared_ptr<RenderTexture> _targetTexture;
    std::shared_ptr<RenderTexture> _frame;
};

}  // namespace Engine

template <>
struct Vorn::EnumNames<Engine::CameraClearFlags> {
    using T = Engine::CameraClearFlags;
    static constexpr std::pair<T, const char*> Members[] = {{T::Skybox, "Skybox"},
                                                            {T::SolidColor, "SolidColor"},
                                                            {T::Depth, "Depth"},
                                                            {T::Nothing, "Nothing"}};
};
