#pragma once

#include <cstdint>

#include "engine/Behaviour.h"
#include "engine/ui/EventHandlers.h"

namespace Vorn::Framework::UI {

// Asks the scripts to play effect EffectID when its object is pressed: the
// event "UI_EVENT_Play_UIEffect" with the object as sender and the id as
// param. Main thread only.
class UIPlayEffect : public Engine::Behaviour, public Engine::UI::IPointerDownHandler {
public:
    static constexpr const char* EVENT_ID = "UI_EVENT_Play_UIEffect";
    enum class PlayTime : std::int32_t { Click = 0 };

    std::int32_t EffectID() const { return _effectId; }
    void SetEffectID(std::int32_t id) { _effectId = id; }
    PlayTime playTime() const { return _playTime; }
    void SetPlayTime(PlayTime time) { _playTime = time; }

    void OnPointerDown(Engine::UI::PointerEventData& eventData) override;
    std::string TypeName() const override { return "UIPlayEffect"; }

private:
    std::int32_t _effectId = 0;
    PlayTime _playTime = PlayTime::Click;
};

}  // namespace Vorn::Framework::UI
