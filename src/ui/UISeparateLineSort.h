#pragma once

#include <cstdint>
#include <memory>

#include "engine/Behaviour.h"

namespace Engine {
class Transform;
}

namespace Vorn::Framework::UI {

// Spreads `count` separator lines evenly across its rect's width: the first is
// the given line moved into place, the others copies of it. Runs once, when
// first enabled. Main thread only.
class UISeparateLineSort : public Engine::Behaviour {
public:
    std::int32_t count() const { return _count; }
    void SetCount(std::int32_t count) { _count = count; }
    std::shared_ptr<Engine::Transform> lineTransform() const { return _lineTransform.lock(); }
    void SetLineTransform(const std::shared_ptr<Engine::Transform>& line) { _lineTransform = line; }

    std::string TypeName() const override { return "UISeparateLineSort"; }
    void OnEnable() override;

private:
    std::int32_t _count = 0;
    std::weak_ptr<Engine::Transform> _lineTransform;
    bool _placed = false;
};

}  // namespace Vorn::Framework::UI
