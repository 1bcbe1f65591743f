/*
 * Gives a rect transform zero inset and size from each parent edge in turn, then spreads its
 * anchors from (0, 0) to (1, 1), the parent's opposite corners.
 */
#include "util/RectTransformExtension.h"

#include "engine/ui/RectTransform.h"

namespace Vorn {

void RectTransformExtension::NormalizeRectTransform(
    const std::shared_ptr<Engine::UI::RectTransform>& tf) {
    using Edge = Engine::UI::RectTransform::Edge;
    tf->SetInsetAndSizeFromParentEdge(Edge::Left, 0, 0);
    tf->SetInsetAndSizeFromParentEdge(Edge::Bottom, 0, 0);
    tf->SetInsetAndSizeFromParentEdge(Edge::Right, 0, 0);
    tf->SetInsetAndSizeFromParentEdge(Edge::Top, 0, 0);
    tf->SetAnchorMin({0, 0});
    tf->SetAnchorMax({1, 1});
}

}  // namespace Vorn
