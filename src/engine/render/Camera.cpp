/*
 * Projects points between world, viewport and screen space, and keeps the list of enabled cameras.
 * OnEnable and OnDisable maintain that list, which allCameras filters and sorts and main searches.
 * World and screen points convert by way of viewport space, where 0..1 spans the camera's rect.
 * pixelRect supplies the size for the screen steps and, through aspect, the width of the view.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/Screen.h"
#include "engine/Transform.h"
#include "engine/render/RenderTexture.h"

namespace Engine {

namespace {

// Holds weak pointers, so being listed does not keep a camera alive. The order is that of
// enabling.
std::vector<std::weak_ptr<Camera>>& Enabled() {
    static std::vector<std::weak_ptr<Camera>> cameras;
    return cameras;
}

}  // namespace

// With several tagged cameras, the one of lowest depth wins.
std::shared_ptr<Camera> Camera::main() {
    for (const auto& camera : allCameras()) {
        if (camera->CompareTag("MainCamera"))
            return camera;
    }
    return nullptr;
}

std::vector<std::shared_ptr<Camera>> Camera::allCameras() {
    std::vector<std::shared_ptr<Camera>> cameras;
    // The loop below uses each locked pointer unchecked, so dead entries must go first.
    std::erase_if(Enabled(), [](const auto& weak) { return Object::IsNull(weak.lock()); });
    for (const auto& weak : Enabled()) {
        auto camera = weak.lock();
        if (camera->isActiveAndEnabled())
            cameras.push_back(camera);
    }
    // Stable, so cameras of equal depth stay in the order they were enabled.
    std::stable_sort(cameras.begin(), cameras.end(),
                     [](const auto& a, const auto& b) { return a->depth() < b->depth(); });
    return cameras;
}

void Camera::OnEnable() {
    Enabled().push_back(std::static_pointer_cast<Camera>(shared_from_this()));
}

void Camera::OnDisable() {
    std::erase_if(Enabled(), [this](const auto& weak) { return weak.lock().get() == this; });
}

Rect Camera::pixelRect() const {
    // A rect of {0.5, 0, 0.5, 1} on a 1920x1080 target gives {960, 0, 960, 1080}.
    float width = _targetTexture ? static_cast<float>(_targetTexture->width())
                                 : static_cast<float>(Screen::width());
    float height = _targetTexture ? static_cast<float>(_targetTexture->height())
                                  : static_cast<float>(Screen::height());
    return {_rect.x * width, _rect.y * height, _rect.width * width, _rect.height * height};
}

float Camera::aspect() const {
    Rect pixels = pixelRect();
    return pixels.height > 0 ? pixels.width / pixels.height : 1;
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    auto t = transform();
    // Undoes position and rotation only, which is why the transform's scale has no effect.
    Vector3 local = Quaternion::Inverse(t->rotation()) * (world - t->position());
    float halfHeight, halfWidth;
    if (_orthographic) {
        halfHeight = _orthographicSize;
    } else {
        // Dividing by 360 instead of 180 halves the angle while converting to radians. A 60-degree
        // view at distance 10 has half height 10 * tan(30°), about 5.77. Behind the camera it
        // turns negative, which mirrors x and y; the returned z stays negative to show it.
        halfHeight = local.z * std::tan(_fieldOfView * std::numbers::pi_v<float> / 360.0f);
    }
    halfWidth = halfHeight * aspect();
    // A perspective point level with the camera has no projection; the centre stands in and avoids
    // dividing by zero.
    if (halfHeight == 0)
        return {0.5f, 0.5f, local.z};
    return {(local.x / halfWidth + 1) / 2, (local.y / halfHeight + 1) / 2, local.z};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 viewport) const {
    float halfHeight =
        _orthographic ? _orthographicSize
                      : viewport.z * std::tan(_fieldOfView * std::numbers::pi_v<float> / 360.0f);
    float halfWidth = halfHeight * aspect();
    // Maps 0..1 to -1..1 around the view's axis: x of 0.75 lies half of halfWidth to the right.
    Vector3 local{(viewport.x * 2 - 1) * halfWidth, (viewport.y * 2 - 1) * halfHeight, viewport.z};
    auto t = transform();
    return t->position() + t->rotation() * local;
}

Vector3 Camera::ScreenToViewportPoint(Vector3 screen) const {
    Rect pixels = pixelRect();
    return {(screen.x - pixels.x) / pixels.width, (screen.y - pixels.y) / pixels.height, screen.z};
}

Vector3 Camera::ViewportToScreenPoint(Vector3 viewport) const {
    Rect pixels = pixelRect();
    return {pixels.x + viewport.x * pixels.width, pixels.y + viewport.y * pixels.height,
            viewport.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    return ViewportToScreenPoint(WorldToViewportPoint(world));
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

Ray Camera::ViewportPointToRay(Vector3 viewport) const {
    // Goes through a point on each clip plane, so one method serves both projections: perspective
    // rays spread out, orthographic ones run parallel. The z passed in is ignored.
    Vector3 nearPoint = ViewportToWorldPoint({viewport.x, viewport.y, _near});
    Vector3 farPoint = ViewportToWorldPoint({viewport.x, viewport.y, _far});
    return {nearPoint, (farPoint - nearPoint).normalized()};
}

Ray Camera::ScreenPointToRay(Vector3 screen) const {
    return ViewportPointToRay(ScreenToViewportPoint(screen));
}

std::shared_ptr<RenderTexture> Camera::frameTexture() {
    int width = std::max(1, pixelWidth());
    int height = std::max(1, pixelHeight());
    // Reused from call to call until the pixel size changes; a holder of the old texture keeps it
    // alive through its own pointer.
    if (!_frame || _frame->width() != width || _frame->height() != height) {
        _frame = std::make_shared<RenderTexture>(width, height);
    }
    return _frame;
}

}  // namespace Engine
