/*
 * Divides the rect's width by one more than the line count, which leaves a gap at both sides as
 * well as between the lines.
 */
#include "ui/UISeparateLineSort.h"

#include "engine/SceneObject.h"
#include "engine/ui/RectTransform.h"

namespace Vorn::Framework::UI {

void UISeparateLineSort::OnEnable() {
    if (_placed) return;
    _placed = true;
    auto rect = Engine::ComponentCast<Engine::UI::RectTransform>(transform());
    auto line = lineTransform();
    if (!rect || !line || !line->sceneObject()) return;
    // Whole units, as the lines sit on pixel columns.
    int step = static_cast<int>(rect->rect().width / static_cast<float>(_count + 1));
    line->SetLocalPosition({static_cast<float>(step), 0, 0});
    for (int i = 2; i <= _count; ++i) {
        // Line i sits at i whole steps: a width of 100 with 2 lines gives 33 and 66.
        auto copy = Engine::Object::Instantiate(line->sceneObject(), transform());
        copy->transform()->SetLocalPosition({static_cast<float>(i * step), 0, 0});
    }
}

}  // namespace Vorn::Framework::UI
