/*
 * Keeps the current UI root behind a weak pointer and answers the static queries from it, falling
 * back to defaults when there is none. Awake makes the newest root current; the scale comes from
 * comparing the screen's aspect ratio with the design's.
 */
#include "ui/KivoRoot.h"

#include "engine/Debug.h"
#include "engine/Screen.h"
#include "engine/render/Camera.h"

namespace Vorn::Framework::UI {

namespace {

std::weak_ptr<KivoRoot>& Current() {
    static std::weak_ptr<KivoRoot> instance;
    return instance;
}

}  // namespace

std::shared_ptr<KivoRoot> KivoRoot::Instance() {
    auto instance = Current().lock();
    // A root the engine counts as null is treated as none, even while its pointer still locks.
    return Engine::Object::IsNull(instance) ? nullptr : instance;
}

void KivoRoot::Awake() {
    if (Instance()) Engine::Debug::LogWarning("KivoRoot should be singleton, instance will set to the lastest");
    Current() = std::static_pointer_cast<KivoRoot>(shared_from_this());
    // Comes after Current is set, as ScaleFactor reads the design ratio through Instance, which is
    // now this root.
    _scaleFactor = ScaleFactor();
}

std::shared_ptr<Engine::Camera> KivoRoot::UICamera() {
    auto instance = Instance();
    return instance ? instance->m_Camera() : nullptr;
}

Engine::Vector2 KivoRoot::DesignResolutionRatio() {
    auto instance = Instance();
    return instance ? instance->_designResolutionRatio : Engine::Vector2{1280, 720};
}

float KivoRoot::SafeWidth() {
    auto instance = Instance();
    return instance ? instance->_safeWidth : DEFAULT_SAFE_WIDTH;
}

void KivoRoot::SetSafeWidth(float width) {
    if (auto instance = Instance()) instance->_safeWidth = width;
}

float KivoRoot::ScreenAspectRatio() {
    return Engine::Screen::height() > 0
               ? static_cast<float>(Engine::Screen::width()) / static_cast<float>(Engine::Screen::height())
               : 1.0f;
}

float KivoRoot::DesignAspectRatio() {
    auto instance = Instance();
    if (!instance) return 1.7777778f;
    Engine::Vector2 design = instance->_designResolutionRatio;
    return design.y != 0 ? design.x / design.y : 1.7777778f;
}

float KivoRoot::ScaleFactor() {
    float screen = ScreenAspectRatio();
    float design = DesignAspectRatio();
    // A 1024 x 768 screen against 1280 x 720 is 1.333 / 1.778, a scale of 0.75.
    return screen < design ? screen / design : 1.0f;
}

}  // namespace Vorn::Framework::UI
