#pragma once

#include <memory>

#include "engine/Behaviour.h"
#include "engine/Vector3.h"

namespace Engine {
class SceneObject;
}

// One node of a car's path and the speed the car keeps from it on.
struct NodeListClass {
    std::shared_ptr<Engine::SceneObject> Node;
    float Speed = 0;
};

// A point of a car's path in the town: where the car bends (following a curve
// between CurveStartPoint and CurveEndPoint instead of touching the node),
// stops, and how fast it drives on. At start it links itself with its
// neighbours and has the car list its nodes. Main thread only.
class NodeScript : public Engine::Behaviour {
public:
    bool CurvePoint = false;
    bool StopPoint = false;
    bool SmoothStopping = false;
    float StopTime = 0;
    float EntryDistance = 0;
    float ExitDistance = 0;
    float Speed = 10;
    std::shared_ptr<Engine::SceneObject> BefNode;
    std::shared_ptr<Engine::SceneObject> AftNode;
    Engine::Vector3 CurveStartPoint;
    Engine::Vector3 CurveEndPoint;
    std::shared_ptr<Engine::SceneObject> Car;
    NodeListClass ThisNodeClass;

    // The start-of-play work, once: the car calls it for its nodes before it
    // reads them, whichever of them the player starts first.
    void Prepare();

    std::string TypeName() const override { return "NodeScript"; }
    void Start() override { Prepare(); }

private:
    bool _prepared = false;
};
