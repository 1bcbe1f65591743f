// A UITableView scrolled one screen per frame over 100 items and over 1,000,000
// items: the frame time should not depend on the number of items (goal: the
// same within 1.2x). Each iteration is one frame of the player; the list walks
// 18 screens forward and back, which both lists have room for. Before the
// timings, the million-item list is walked from end to end once to check that
// every index is shown exactly once and in order.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "RatioReporter.h"
#include "engine/Player.h"
#include "engine/SceneObject.h"
#include "engine/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "ui/UITableView.h"

namespace {

using Engine::SceneObject;
using Engine::UI::RectTransform;
using Vorn::Framework::UITableView;

// A vertical list on a 400-high viewport with cells of `itemHeight`, each a rect
// with an image, filled by index.
struct List {
    std::shared_ptr<UITableView> view;
    std::shared_ptr<RectTransform> content;
    std::int32_t count = 0;
    std::int32_t expectedNext = 0;
    bool inOrder = true;
    long shows = 0;

    List(const std::shared_ptr<Engine::UI::Canvas>& canvas, std::int32_t items, float viewHeight,
         float itemHeight)
        : count(items) {
        auto viewObject = SceneObject::Create<RectTransform>("list");
        viewObject->transform()->SetParent(canvas->transform(), false);
        auto viewRect = std::static_pointer_cast<RectTransform>(viewObject->transform());
        viewRect->SetPivot({0, 1});
        viewRect->SetSizeDelta({300, viewHeight});
        viewObject->AddComponent<Engine::UI::Image>();
        auto contentObject = SceneObject::Create<RectTransform>("content");
        contentObject->transform()->SetParent(viewRect, false);
        content = std::static_pointer_cast<RectTransform>(contentObject->transform());
        content->SetAnchorMin({0, 1});
        content->SetAnchorMax({0, 1});
        content->SetPivot({0, 1});
        content->SetLocalPosition({0, 0, 0});
        auto cell = SceneObject::Create<RectTransform>("cell");
        cell->transform()->SetParent(content, false);
        auto cellRect = std::static_pointer_cast<RectTransform>(cell->transform());
        cellRect->SetAnchorMin({0, 1});
        cellRect->SetAnchorMax({0, 1});
        cellRect->SetPivot({0, 1});
        cellRect->SetSizeDelta({280, itemHeight});
        cell->AddComponent<Engine::UI::Image>();
        view = viewObject->AddComponent<UITableView>();
        view->SetContent(content);
        view->SetHorizontal(false);
        view->SetCell(cell);
        view->SetNumOfCellDelegate(
            UITableView::NumOfCellDelegate::FromCallable([this] { return count; }));
        view->SetOnShowCellDelegate(UITableView::OnShowCellDelegate::FromCallable(
            [this](std::int32_t index, std::shared_ptr<SceneObject>) {
                inOrder = inOrder && index == expectedNext++;
                ++shows;
            }));
        view->Init();
    }
    ~List() { Engine::Object::DestroyImmediate(view->sceneObject()); }

    float Offset() const { return content->localPosition().y; }
    void SetOffset(float y) { content->SetLocalPosition({0, y, 0}); }
};

struct Stage {
    Engine::Player player;
    std::shared_ptr<Engine::UI::Canvas> canvas;
    Stage() {
        Engine::Screen::SetResolution(800, 600);
        canvas = SceneObject::Create<RectTransform>("Canvas")->AddComponent<Engine::UI::Canvas>();
    }
};

void BM_ScrollOneScreenPerFrame(benchmark::State& state) {
    Stage stage;
    List list(stage.canvas, static_cast<std::int32_t>(state.range(0)), 400, 80);
    stage.player.Step(1.0f / 60);
    const float screen = 380;
    int step = 0;
    for (auto _ : state) {
        // 18 screens down, 18 back up.
        float direction = (step / 18) % 2 == 0 ? 1.0f : -1.0f;
        list.SetOffset(list.Offset() + direction * screen);
        stage.player.Step(1.0f / 60);
        ++step;
    }
    state.counters["cells"] =
        static_cast<double>(list.view->shownCells().size() + list.view->unusedCellCount());
}
BENCHMARK(BM_ScrollOneScreenPerFrame)->Arg(100)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// Every index of the million once, in order; a screen of 4,000 over 6-high
// items keeps each position a whole number in float.
void WalkTheWholeList() {
    Stage stage;
    const std::int32_t count = 1000000;
    List list(stage.canvas, count, 4000, 6);
    auto start = std::chrono::steady_clock::now();
    int frames = 0;
    std::size_t most = 0;
    while (list.view->numHeadHide() + static_cast<std::int32_t>(list.view->shownCells().size()) <
           count) {
        auto last = list.view->shownCells().back();
        float lastEnd = -(last->transform()->localPosition().y + list.Offset()) + 6;
        std::int32_t remaining = count - list.view->numHeadHide() -
                                 static_cast<std::int32_t>(list.view->shownCells().size());
        float room = lastEnd - 3990 + static_cast<float>(remaining) * 16;
        list.SetOffset(list.Offset() + std::min(3980.0f, room));
        stage.player.Step(1.0f / 60);
        most = std::max(most, list.view->shownCells().size());
        ++frames;
    }
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf(
        "walk of %d items: %ld shows, every index once in order: %s, at most %zu cells live, %d "
        "frames, %.2f s\n",
        count, list.shows, list.inOrder && list.shows == count ? "yes" : "NO", most, frames,
        seconds);
}

}  // namespace

int main(int argc, char** argv) {
    WalkTheWholeList();
    return VornBench::RunWithRatios(argc, argv,
                                    {{"BM_ScrollOneScreenPerFrame/1000000",
                                      "BM_ScrollOneScreenPerFrame/100", "the same within 1.2x"}});
}
