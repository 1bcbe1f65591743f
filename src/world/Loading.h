#pragma once

#include <memory>

#include "engine/Behaviour.h"

namespace Engine {
class Camera;
}
namespace Engine::UI {
class Image;
}

class PixelFilter;

// The loading cover: a full-screen image that, once loading has ended,
// dissolves over exitTime seconds while a pixelation filter on the camera
// shrinks its pixels back to one; it stops catching input halfway and then
// destroys itself and the filter. Main thread only.
class Loading : public Engine::Behaviour {
public:
    static constexpr float END_DELAY = 2;  // seconds between EndLoading and the dissolve

    std::shared_ptr<PixelFilter> filter;
    std::shared_ptr<Engine::UI::Image> image;
    std::shared_ptr<Engine::Camera> cam;
    float exitTime = 3;
    float remainTime = 0;
    bool ending = false;

    // Keeps `camera` (the main camera when null) and starts the dissolve
    // END_DELAY seconds later.
    void EndLoading(const std::shared_ptr<Engine::Camera>& camera);
    void BeginEndLoading();

    std::string TypeName() const override { return "Loading"; }
    void Awake() override;
    void Update() override;

private:
    Engine::Coroutine DelayedEnd();
};
