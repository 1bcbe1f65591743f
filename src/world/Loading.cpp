/*
 * Fades the loading cover out and drives the camera's pixel filter. EndLoading picks the camera
 * and waits in DelayedEnd, BeginEndLoading adds the filter and sets ending, and from then on
 * Update counts remainTime down until it destroys the cover and the filter.
 */
#include "world/Loading.h"

#include <algorithm>

#include "engine/Mathf.h"
#include "engine/SceneObject.h"
#include "engine/Screen.h"
#include "engine/Time.h"
#include "engine/render/Camera.h"
#include "engine/ui/Image.h"
#include "world/PixelFilter.h"

void Loading::Awake() {
    image = GetComponent<Engine::UI::Image>();
    remainTime = exitTime;
}

void Loading::EndLoading(const std::shared_ptr<Engine::Camera>& camera) {
    cam = camera ? camera : Engine::Camera::main();
    StartCoroutine(DelayedEnd());
}

Engine::Coroutine Loading::DelayedEnd() {
    co_await Engine::WaitForSeconds{END_DELAY};
    BeginEndLoading();
}

void Loading::BeginEndLoading() {
    ending = true;
    remainTime = exitTime;
    auto own = transform();
    if (own->childCount() > 0)
        own->GetChild(0)->sceneObject()->SetActive(false);
    if (!Engine::Object::IsNull(cam)) {
        filter = cam->sceneObject()->AddComponent<PixelFilter>();
        filter->size =
            static_cast<float>(std::max(Engine::Screen::width(), Engine::Screen::height()));
    }
}

void Loading::Update() {
    // The cover goes on its clock even without a filter (no camera, or the
    // filter destroyed elsewhere), so it never blocks input for good.
    if (!ending)
        return;
    remainTime -= Engine::Time::deltaTime();
    // t runs from 1 down to 0; an exitTime of zero or less gives 0, so the cover finishes on that
    // update without a division by zero.
    float t = exitTime > 0 ? remainTime / exitTime : 0;
    bool hasFilter = !Engine::Object::IsNull(filter);
    // Each step starts from the size the last one left, so the shrinking compounds.
    if (hasFilter)
        filter->size = Engine::Mathf::SmoothStep(1, filter->size, t);
    if (image) {
        // Opaque at t = 1, half clear at 0.75 and gone at 0.5, which with exitTime 3 is 1.5
        // seconds in.
        image->SetColor({0, 0, 0, Engine::Mathf::Clamp01(2 * t - 1)});
        if (t < 0.5f)
            image->SetRaycastTarget(false);
    }
    if (t <= 0) {
        Engine::Object::Destroy(sceneObject());
        if (hasFilter)
            Engine::Object::Destroy(filter);
        ending = false;
    }
}
