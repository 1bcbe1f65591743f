/*
 * Interface for modules with an initialisation step and an update step.
 */
#pragma once

namespace Vorn {

class IModule {
public:
    virtual ~IModule() = default;
    virtual void Init() = 0;
    virtual void Update() = 0;
};

}  // namespace Vorn
