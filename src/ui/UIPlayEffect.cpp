/*
 * Forwards the press itself, not the release, to the scripts with the effect id.
 */
#include "ui/UIPlayEffect.h"

#include "engine/SceneObject.h"
#include "ui/UIEventSink.h"

namespace Vorn::Framework::UI {

void UIPlayEffect::OnPointerDown(Engine::UI::PointerEventData&) {
    if (_playTime != PlayTime::Click) return;
    UIEventSink::Send(EVENT_ID, sceneObject(), _effectId);
}

}  // namespace Vorn::Framework::UI
