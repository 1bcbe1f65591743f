/*
 * Drives a car along a list of nodes that Start flattens into a list of points. Start prepares the
 * nodes, settles their speeds, derives the steering settings and samples the path, in that order,
 * since each step uses the one before. FixedUpdate then waits out a stop or moves toward the
 * current point at the speed UpdateRamp picks, and calls Arrive when the point is near enough.
 * Arrive advances the point and, when a node is completed, sets the wait and the ramp for the next
 * leg. Points and nodes are counted separately because a curved node owns several points.
 */
#include "world/CarPath.h"

#include <algorithm>
#include <numeric>

#include "engine/Debug.h"
#include "engine/Mathf.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/Transform.h"

namespace {

constexpr float RAMP_END_SPEED = 0.05f;
constexpr float LEAVING_START_SPEED = 2;

// Returns the target itself once it is within one step, so the car never overshoots; the zero test
// also guards the division.
Engine::Vector3 MoveTowards(Engine::Vector3 from, Engine::Vector3 to, float maxStep) {
    Engine::Vector3 gap = to - from;
    float distance = gap.magnitude();
    if (distance <= maxStep || distance == 0)
        return to;
    return from + gap / distance * maxStep;
}

// Same scheme for angles: a gap of 90 degrees with 30 allowed turns a third of the way.
Engine::Quaternion RotateTowards(const Engine::Quaternion& from, const Engine::Quaternion& to,
                                 float maxDegrees) {
    float angle = Engine::Quaternion::Angle(from, to);
    if (angle <= maxDegrees || angle == 0)
        return to;
    return Engine::Quaternion::Slerp(from, to, maxDegrees / angle);
}

}  // namespace

// Null for an index out of range, an empty slot or a node without the script. The pointer is
// borrowed and must not outlive the node's component.
NodeScript* CarPath::NodeAt(int index) const {
    if (index < 0 || index >= static_cast<int>(Nodes.size()))
        return nullptr;
    const auto& node = Nodes[static_cast<std::size_t>(index)];
    return Engine::Object::IsNull(node) ? nullptr : node->GetComponent<NodeScript>().get();
}

// The property list wins over the node's script, and the common speed is the last resort.
float CarPath::NodeSpeed(int index) const {
    if (index >= 0 && index < static_cast<int>(NodesProperties.size())) {
        return NodesProperties[static_cast<std::size_t>(index)].Speed;
    }
    if (auto* node = NodeAt(index))
        return node->Speed;
    return SingleSpeed;
}

float CarPath::RestoredSpeed() const {
    return SingleSpeedForAllNodes ? SingleSpeed : OriginalSpeed;
}

void CarPath::Start() {
    // The nodes' own start work (links, the node list) comes first, whichever
    // the player starts first.
    if (!Engine::Object::IsNull(NodeParent)) {
        for (const auto& child : NodeParent->transform()->children()) {
            if (auto node = child->GetComponent<NodeScript>())
                node->Prepare();
        }
    }
    for (int i = 0; i < static_cast<int>(Nodes.size()); ++i) {
        if (auto* node = NodeAt(i))
            node->Prepare();
    }
    // Written to both the scripts and any preset properties, since the list built below copies
    // from the scripts.
    if (SingleSpeedForAllNodes) {
        for (int i = 0; i < static_cast<int>(Nodes.size()); ++i) {
            if (auto* node = NodeAt(i))
                node->Speed = node->ThisNodeClass.Speed = SingleSpeed;
        }
        for (auto& property : NodesProperties)
            property.Speed = SingleSpeed;
    }
    // One entry per node, empty slots included, so that an index means the same node in both
    // lists.
    if (NodesProperties.empty()) {
        for (int i = 0; i < static_cast<int>(Nodes.size()); ++i) {
            auto* node = NodeAt(i);
            NodesProperties.push_back(
                node ? node->ThisNodeClass
                     : NodeListClass{Nodes[static_cast<std::size_t>(i)], SingleSpeed});
        }
    }
    SetThresholdsFromSpeed();
    SampledRotation = transform()->rotation();
    SamplePath();
    if (Nodes.size() < 2) {
        Engine::Debug::Log("Too few nodes to follow");
        return;
    }
    // Stays false when every slot is empty, which keeps FixedUpdate from indexing an empty point
    // list.
    _driving = !points.empty();
    _point = 0;
    _node = 0;
    _ramp = Ramp::None;
    _legStart = transform()->position();
    _speed = NodeSpeed(_order.front());
}

// Picks the arrival distance and turning speed by the average node speed, as a faster car covers
// more ground per step. An average of 30 falls in the row below 50 and gives 0.95 and 100; the
// last row catches everything from 300 up.
void CarPath::SetThresholdsFromSpeed() {
    if (NodesProperties.empty())
        return;
    float total = std::accumulate(NodesProperties.begin(), NodesProperties.end(), 0.0f,
                                  [](float sum, const NodeListClass& p) { return sum + p.Speed; });
    float v = total / static_cast<float>(NodesProperties.size());
    struct Band {
        float below;
        float threshold;
        float rotation;
    };
    // 12 <= v < 20 keeps the scene's values.
    if (v >= 12 && v < 20)
        return;
    static constexpr Band BANDS[] = {{12, 0.35f, 30},   {50, 0.95f, 100},  {100, 1.35f, 120},
                                     {200, 1.55f, 150}, {300, 2.75f, 250}, {1e30f, 2.5f, 350}};
    for (const Band& band : BANDS) {
        if (v < band.below) {
            NodeThreshold = band.threshold;
            RotationSpeed = band.rotation;
            return;
        }
    }
}

// Empty slots add no points but keep their place in the driving order. The owner list runs
// parallel to the points and is reversed with them.
void CarPath::SamplePath() {
    points.clear();
    std::vector<int> owner;
    for (int i = 0; i < static_cast<int>(Nodes.size()); ++i) {
        const auto& node = Nodes[static_cast<std::size_t>(i)];
        if (Engine::Object::IsNull(node))
            continue;
        Engine::Vector3 at = node->transform()->position();
        auto* script = NodeAt(i);
        if (!script || !script->CurvePoint) {
            points.push_back(at);
            owner.push_back(i);
            continue;
        }
        // Two samples at least: the curve's ends.
        int count = std::max(NumberOfTurnPoints, 2);
        // A quadratic Bézier curve with the node as its control point: at t = 0.5 it weighs start,
        // node and end as 1:2:1, so the car rounds the node instead of passing through it.
        for (int j = 0; j < count; ++j) {
            float t = static_cast<float>(j) / static_cast<float>(count - 1);
            points.push_back(script->CurveStartPoint * ((1 - t) * (1 - t)) +
                             at * (2 * t * (1 - t)) + script->CurveEndPoint * (t * t));
            owner.push_back(i);
        }
    }
    _order.resize(Nodes.size());
    std::iota(_order.begin(), _order.end(), 0);
    if (ReverseDirections) {
        std::reverse(points.begin(), points.end());
        std::reverse(owner.begin(), owner.end());
        std::reverse(_order.begin(), _order.end());
    }
    // A node is reached with the last of its points in driving order: its
    // position, or the end of its curve (the start, driving backwards).
    _pointEndsNode.assign(points.size(), -1);
    // With a plain node, a curve of three points and another plain node, owners 0 1 1 1 2 become 0
    // -1 -1 1 2. The values index Nodes, and Arrive looks up their place in the driving order.
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i + 1 == points.size() || owner[i + 1] != owner[i])
            _pointEndsNode[i] = owner[i];
    }
}

// Chooses the speed for this step. Without a ramp it is that of the last node passed; with one it
// depends on the share of the leg covered, measured in a straight line from the leg's start to the
// next node. If that node has no script or the leg has no length, the share is 1 and the ramp
// ends.
void CarPath::UpdateRamp(Engine::Vector3 position) {
    float base = NodeSpeed(_order[static_cast<std::size_t>(_node)]);
    _speed = base;
    if (_ramp == Ramp::None)
        return;
    int next = std::min(_node + 1, static_cast<int>(_order.size()) - 1);
    auto* heading = NodeAt(_order[static_cast<std::size_t>(next)]);
    float total =
        heading
            ? Engine::Vector3::Distance(
                  _legStart, Nodes[static_cast<std::size_t>(_order[static_cast<std::size_t>(next)])]
                                 ->transform()
                                 ->position())
            : 0;
    float share =
        total > 0 ? Engine::Mathf::Clamp01(Engine::Vector3::Distance(_legStart, position) / total)
                  : 1;
    if (_ramp == Ramp::Leaving) {
        // Starts at 2, not 0, because the share only grows if the car moves. Toward 10 it reaches
        // 6 halfway; a node speed of 2 or less skips the ramp.
        float speed = Engine::Mathf::Lerp(LEAVING_START_SPEED, OriginalSpeed, share);
        if (speed < OriginalSpeed) {
            _speed = speed;
            return;
        }
        _speed = RestoredSpeed();
        _ramp = heading && heading->StopPoint && heading->SmoothStopping && next != _node
                    ? Ramp::Stopping
                    : Ramp::None;
        if (_ramp == Ramp::None)
            return;
    }
    // From 10, the speed is 3 at 70% of the leg. Below the small end speed the ramp is dropped, or
    // the car could slow to nothing short of its goal.
    float speed = Engine::Mathf::Lerp(OriginalSpeed, 0, share);
    if (speed > RAMP_END_SPEED) {
        _speed = speed;
        return;
    }
    _speed = RestoredSpeed();
    _ramp = Ramp::None;
}

void CarPath::Arrive() {
    int completes = _pointEndsNode[_point];
    if (completes >= 0) {
        auto position = std::find(_order.begin(), _order.end(), completes);
        _node = static_cast<int>(position - _order.begin());
        _legStart = transform()->position();
        OriginalSpeed = NodeSpeed(completes);
        auto* reached = NodeAt(completes);
        int next = std::min(_node + 1, static_cast<int>(_order.size()) - 1);
        auto* heading = next != _node ? NodeAt(_order[static_cast<std::size_t>(next)]) : nullptr;
        // Leaving a smooth stop takes precedence over braking for the next one.
        if (reached && reached->StopPoint && reached->SmoothStopping) {
            _ramp = Ramp::Leaving;
        } else if (heading && heading->StopPoint && heading->SmoothStopping) {
            _ramp = Ramp::Stopping;
        } else {
            _ramp = Ramp::None;
        }
        if (reached && reached->StopPoint)
            _waitRemaining = reached->StopTime;
    }
    ++_point;
    if (_point < points.size())
        return;
    // Repeating leads straight from the last point to the first. The current node stays the last
    // one until the first node is completed.
    if (Repeat) {
        _point = 0;
    } else {
        _driving = false;
    }
}

void CarPath::FixedUpdate() {
    if (!_driving)
        return;
    float dt = Engine::Time::deltaTime();
    // Steps of dt rarely add up to the stop time exactly; what is left below
    // a tenth of a step counts as done.
    if (_waitRemaining > dt * 0.1f) {
        _waitRemaining -= dt;
        return;
    }
    auto own = transform();
    Engine::Vector3 position = own->position();
    Engine::Vector3 goal = points[_point];
    UpdateRamp(position);
    Engine::Vector3 moved = MoveTowards(position, goal, _speed * dt);
    own->SetPosition(moved);

    // Once the car stands on its goal there is no direction left to it, so it turns toward the
    // following point, wrapping to the first. If that is as close, the rotation is kept.
    Engine::Vector3 heading = goal - moved;
    if (heading.sqrMagnitude() < 1e-8f)
        heading = points[(_point + 1) % points.size()] - moved;
    if (heading.sqrMagnitude() > 1e-8f) {
        own->SetRotation(RotateTowards(own->rotation(), Engine::Quaternion::LookRotation(heading),
                                       RotationSpeed * dt));
    }
    // Arrival is tested after the move and at most once a step, so at most one point is passed per
    // step.
    if (Engine::Vector3::Distance(moved, goal) <= NodeThreshold)
        Arrive();
}
