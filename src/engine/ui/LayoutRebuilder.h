#pragma once

#include <memory>

namespace Engine::UI {

class RectTransform;

// Runs the layout of the rects whose layout went stale. A change marks the
// topmost rect of the chain of layout groups above it (its layout root); the
// canvases' per-frame step, raycasts and pictures rebuild every marked root,
// parents first. A root marked again while the rebuild runs is not rebuilt a
// second time, so controllers that resize what they lay out cannot loop.
// Main thread only.
class LayoutRebuilder {
public:
    static void MarkLayoutForRebuild(const std::shared_ptr<RectTransform>& rect);
    // Marks it for the rebuild after the one now running (a group changed by
    // the layout itself lays out again with its new settings).
    static void MarkLayoutForNextRebuild(const std::shared_ptr<RectTransform>& rect);
    // Lays the subtree of `rect` out now, as a root.
    static void ForceRebuildLayoutImmediate(const std::shared_ptr<RectTransform>& rect);
    // Rebuilds every marked root; nothing when called from inside a rebuild.
    static void PerformUpdate();
    static bool IsRebuildingLayout();
    static bool HasPendingRebuilds();
};

}  // namespace Engine::UI
