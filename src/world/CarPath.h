#pragma once

#include <memory>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Quaternion.h"
#include "engine/Vector3.h"
#include "world/NodeScript.h"

namespace Engine {
class SceneObject;
}

// A car driving along its path of nodes, one step per physics step: toward
// each sampled point at the speed of the node it last passed, turning toward
// where it goes, stopping at stop nodes (easing in and out of smooth stops),
// and starting over at the end when Repeat is set. Main thread only.
class CarPath : public Engine::Behaviour {
public:
    std::vector<std::shared_ptr<Engine::SceneObject>> Nodes;
    std::vector<NodeListClass> NodesProperties;
    float RotationSpeed = 60;  // degrees per second
    int NumberOfTurnPoints = 10;
    float NodeThreshold = 0.5f;
    bool Repeat = true;
    bool ReverseDirections = false;
    bool SingleSpeedForAllNodes = false;
    float SingleSpeed = 10;
    std::shared_ptr<Engine::SceneObject> NodeParent;
    std::vector<Engine::Vector3> points;
    Engine::Quaternion SampledRotation;
    float OriginalSpeed = 0;

    // Whether the driving task runs (false at the end of a path without Repeat).
    bool driving() const { return _driving; }
    // The node last passed, in driving order (0 before any).
    int currentNode() const { return _node; }
    int currentPoint() const { return static_cast<int>(_point); }
    float currentSpeed() const { return _speed; }

    std::string TypeName() const override { return "CarPath"; }
    void Start() override;
    void FixedUpdate() override;

private:
    enum class Ramp { None, Stopping, Leaving };

    void SetThresholdsFromSpeed();
    void SamplePath();
    NodeScript* NodeAt(int index) const;
    float NodeSpeed(int index) const;
    float RestoredSpeed() const;
    void UpdateRamp(Engine::Vector3 position);
    void Arrive();

    bool _driving = false;
    std::size_t _point = 0;
    int _node = 0;                    // index into the driving order of the nodes
    std::vector<int> _order;          // node indices in driving order
    std::vector<int> _pointEndsNode;  // per point: the node (driving order) it completes, or -1
    float _speed = 0;
    Ramp _ramp = Ramp::None;
    Engine::Vector3 _legStart;  // where the current leg toward the next node began
    float _waitRemaining = 0;   // seconds of the stop still to wait
};
