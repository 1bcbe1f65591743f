// One frame of the town view with 500 map tips over buildings while the
// camera coasts, against projecting the same 500 points through the camera in
// a plain loop (the work a frame cannot avoid).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "RatioReporter.h"
#include "engine/Player.h"
#include "engine/SceneObject.h"
#include "engine/Screen.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/RectTransform.h"
#include "world/CameraMove.h"
#include "world/MapTips.h"

namespace {

using namespace Engine;

constexpr int OVERLAYS = 500;

// Both benchmarks build this scene, so they project through the same camera over the same 500
// places. `tops` keeps the points for the plain loop, in the order the buildings are made.
struct TownScene {
    Player player;
    std::shared_ptr<SceneObject> rig;
    std::shared_ptr<Town::CameraMove> move;
    std::shared_ptr<Camera> camera;
    std::vector<Vector3> tops;

    TownScene() {
        Screen::SetResolution(1280, 720);
        rig = SceneObject::Create("Main Camera");
        rig->SetTag("MainCamera");
        rig->transform()->SetPosition({0, 300, -300});
        rig->transform()->SetEulerAngles({45, 0, 0});
        camera = rig->AddComponent<Camera>();
        move = rig->AddComponent<Town::CameraMove>();

        auto canvas = SceneObject::Create<UI::RectTransform>("Canvas");
        canvas->AddComponent<UI::Canvas>();
        auto scaler = canvas->AddComponent<UI::CanvasScaler>();
        scaler->SetReferenceResolution({1920, 1080});
        for (int i = 0; i < OVERLAYS; ++i) {
            auto building = SceneObject::Create("building");
            // A grid of 25 columns and 20 rows, 20 units apart. Building 26 stands at x = 1 * 20 -
            // 250 = -230 and z = 1 * 20 = 20; the integer division must come before the cast to
            // give whole rows.
            Vector3 at{static_cast<float>(i % 25) * 20 - 250, 0, static_cast<float>(i / 25) * 20};
            building->transform()->SetPosition(at);
            auto box = building->AddComponent<BoxCollider>();
            // Centre 5 and height 10 make the box reach from 0 to 10, and the 10 in `tops` is that
            // upper face; change them together.
            box->SetCenter({0, 5, 0});
            box->SetSize({10, 10, 10});
            tops.push_back({at.x, 10, at.z});
            auto tipObject = SceneObject::Create<UI::RectTransform>("tip");
            tipObject->transform()->SetParent(canvas->transform(), false);
            tipObject->AddComponent<MapTips>()->target = building->transform();
        }
        // Runs the first frame here, so that its one-time work stays out of the timings.
        player.Step(1.0f / 60);
    }
};

// The velocity turns round every 60 frames: -0.5 for frames 0 to 59, then 0.5 for 60 to 119. It is
// written before each step, so the motion does not depend on what the last frame left in it. The
// time covers the player's whole frame, not the tips alone.
void BM_TownFrame500Tips(benchmark::State& state) {
    TownScene scene;
    int frame = 0;
    for (auto _ : state) {
        // Keep the camera moving back and forth, as under a finger.
        scene.move->moveVelocity = {(frame++ / 60) % 2 ? 0.5f : -0.5f, 0, 0};
        scene.player.Step(1.0f / 60);
    }
    state.counters["overlays"] = OVERLAYS;
}

// The player does not step in this loop, so the camera stands still. One iteration projects all
// 500 points, which makes its time comparable with one frame.
void BM_Project500Points(benchmark::State& state) {
    TownScene scene;
    for (auto _ : state) {
        for (const Vector3& top : scene.tops)
            benchmark::DoNotOptimize(scene.camera->WorldToScreenPoint(top));
    }
}

BENCHMARK(BM_TownFrame500Tips)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Project500Points)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return VornBench::RunWithRatios(
        argc, argv,
        {{"BM_TownFrame500Tips", "BM_Project500Points", "time per frame; well under 16 ms"}});
}
