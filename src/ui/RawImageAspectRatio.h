#pragma once

#include "engine/Behaviour.h"

namespace Vorn::Framework::UI {

// Carried by window templates on raw images; it has no behaviour.
class RawImageAspectRatio : public Engine::Behaviour {
public:
    std::string TypeName() const override { return "RawImageAspectRatio"; }
};

}  // namespace Vorn::Framework::UI
