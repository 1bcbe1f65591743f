#pragma once

#include <memory>

#include "engine/ui/UIBehaviour.h"

namespace Engine::UI {
class ContentSizeFitter;
class RectTransform;
}  // namespace Engine::UI

namespace Vorn::Framework::UI {

// Copies its rect's fitted size, plus a margin, to another rect whenever its
// size changes (a bubble that follows its text). It works with the content
// size fitter on its own object. Main thread only.
class CopySize : public Engine::UI::UIBehaviour {
public:
    std::shared_ptr<Engine::UI::RectTransform> needCopyRectTransform() const { return _target.lock(); }
    void SetNeedCopyRectTransform(const std::shared_ptr<Engine::UI::RectTransform>& rect) { _target = rect; }
    float appendWidth() const { return _appendWidth; }
    void SetAppendWidth(float value) { _appendWidth = value; }
    float appendHeight() const { return _appendHeight; }
    void SetAppendHeight(float value) { _appendHeight = value; }

    std::string TypeName() const override { return "CopySize"; }
    void OnEnable() override;
    void OnRectTransformDimensionsChange() override;

private:
    std::weak_ptr<Engine::UI::RectTransform> _target;
    float _appendWidth = 10;
    float _appendHeight = 11;
    std::weak_ptr<Engine::UI::RectTransform> _rectTransform;
    std::weak_ptr<Engine::UI::ContentSizeFitter> _contentSizeFitter;
    bool _reported = false;
};

}  // namespace Vorn::Framework::UI
