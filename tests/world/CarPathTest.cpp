/*
 * Builds small towns of a car and path nodes, starts them and steps the player while the car
 * drives. On starting, the nodes are listed on the car's path and linked to their neighbours; the
 * path turns them into points, sampling the curves, and picks its arrival distance and turn rate
 * from the average node speed. Later steps move the car from point to point and hold it at stop
 * points. A test sets its fields between building a town and Start, because the lists and points
 * are made there.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Debug.h"
#include "engine/Player.h"
#include "engine/SceneObject.h"
#include "world/CarPath.h"
#include "world/NodeScript.h"

using namespace Engine;

namespace {

constexpr float STEP = 0.02f;  // one physics step a frame

// A car and a parent of path nodes, built inactive so that every field is set
// before play starts, as a scene file does it.
struct Town {
    std::shared_ptr<SceneObject> root = SceneObject::Create("town");
    std::shared_ptr<SceneObject> car = SceneObject::Create("car");
    std::shared_ptr<SceneObject> parent = SceneObject::Create("path");
    std::shared_ptr<CarPath> path;
    std::vector<std::shared_ptr<NodeScript>> nodes;

    explicit Town(const std::vector<Vector3>& positions, float speed = 10) {
        // Has to come before any component is added, or one could start with its fields still
        // unset.
        root->SetActive(false);
        car->transform()->SetParent(root->transform());
        parent->transform()->SetParent(root->transform());
        path = car->AddComponent<CarPath>();
        path->NodeParent = parent;
        // Lets the loops that run while the car is driving come to an end.
        path->Repeat = false;
        for (std::size_t i = 0; i < positions.size(); ++i) {
            auto node = SceneObject::Create("node " + std::to_string(i));
            // Child order becomes path order, so an index into nodes is also the index on the
            // path.
            node->transform()->SetParent(parent->transform());
            node->transform()->SetPosition(positions[i]);
            auto script = node->AddComponent<NodeScript>();
            script->Car = car;
            script->Speed = speed;
            nodes.push_back(script);
        }
        // The car begins on the first node; an empty list has no front to read.
        if (!positions.empty())
            car->transform()->SetPosition(positions.front());
    }
    void Start(Player& player) {
        root->SetActive(true);
        player.Step(STEP);
    }
    Vector3 at() const { return car->transform()->position(); }
};

const std::vector<Vector3> SQUARE = {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}};

}  // namespace

TEST(CarPath, NodesListThemselvesAndLinkTheirNeighbours) {
    Player player;
    Town town(SQUARE);
    // The first node to start lists every node; the others then find
    // themselves listed and link nothing.
    town.nodes[0]->AftNode = town.nodes[1]->sceneObject();
    town.nodes[0]->BefNode = town.nodes[3]->sceneObject();
    // This link stays one-sided: node 0 has listed node 2 by the time it starts, so node 1's
    // AftNode is not filled in from here.
    town.nodes[2]->BefNode = town.nodes[1]->sceneObject();
    town.Start(player);
    ASSERT_EQ(town.path->Nodes.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(town.path->Nodes[i], town.nodes[i]->sceneObject()) << "child order, node " << i;
        EXPECT_EQ(town.path->NodesProperties[i].Node, town.nodes[i]->sceneObject()) << i;
        EXPECT_EQ(town.path->NodesProperties[i].Speed, 10.0f) << i;
    }
    EXPECT_EQ(town.nodes[1]->BefNode, town.nodes[0]->sceneObject())
        << "made mutual from node 0's AftNode";
    EXPECT_EQ(town.nodes[3]->AftNode, town.nodes[0]->sceneObject())
        << "made mutual from node 0's BefNode";
    EXPECT_EQ(town.nodes[1]->AftNode, nullptr) << "node 2 was listed already";
    EXPECT_EQ(town.nodes[0]->ThisNodeClass.Node, town.nodes[0]->sceneObject());
    EXPECT_EQ(town.path->points, SQUARE);
}

TEST(CarPath, AverageSpeedSetsThresholdAndTurnRate) {
    // A band includes its lower edge: 11.9 still gives 0.35 and 12 gives 0.5. The threshold does
    // not rise all the way: it is 2.75 at 250 but 2.5 at 300 and 900.
    struct Case {
        float speed;
        float threshold;
        float rotation;
    } cases[] = {
        {5, 0.35f, 30},   {11.9f, 0.35f, 30}, {12, 0.5f, 60},    {19, 0.5f, 60},   {20, 0.95f, 100},
        {70, 1.35f, 120}, {150, 1.55f, 150},  {250, 2.75f, 250}, {300, 2.5f, 350}, {900, 2.5f, 350},
    };
    for (const auto& c : cases) {
        Player player;
        // All four nodes share one speed, which is then also the average.
        Town town(SQUARE, c.speed);
        town.path->NodeThreshold = 0.5f;  // the scene's own values
        town.path->RotationSpeed = 60;
        town.Start(player);
        EXPECT_EQ(town.path->NodeThreshold, c.threshold) << "average speed " << c.speed;
        EXPECT_EQ(town.path->RotationSpeed, c.rotation) << "average speed " << c.speed;
    }
}

TEST(CarPath, CurveNodesAreSampledAsQuadraticCurves) {
    {
        Player player;
        Town town({{0, 0, 0}, {10, 0, 0}, {10, 0, 10}});
        town.nodes[1]->CurvePoint = true;
        // The curve leaves the first leg 2 units before the corner and joins the second 2 units
        // after it. The node is the control point: it pulls the curve but is not among the points.
        town.nodes[1]->CurveStartPoint = {8, 0, 0};
        town.nodes[1]->CurveEndPoint = {10, 0, 2};
        // Counts both ends: t runs 0, 1/4, 1/2, 3/4, 1, and the three nodes make 1 + 5 + 1 = 7
        // points.
        town.path->NumberOfTurnPoints = 5;
        town.Start(player);
        std::vector<Vector3> expected = {
            {0, 0, 0},
            {8, 0, 0},
            {8.875f, 0, 0.125f},  // t = 1/4: 9/16 start +
                                  // 6/16 node + 1/16 end
            {9.5f, 0, 0.5f},
            {9.875f, 0, 1.125f},
            {10, 0, 2},
            {10, 0, 10},
        };
        EXPECT_EQ(town.path->points, expected);
    }
    Player player;
    Town reversed({{0, 0, 0}, {10, 0, 0}, {10, 0, 10}});
    reversed.path->ReverseDirections = true;
    reversed.Start(player);
    EXPECT_EQ(reversed.path->points, (std::vector<Vector3>{{10, 0, 10}, {10, 0, 0}, {0, 0, 0}}));
}

TEST(CarPath, CarDrivesThePathAndStopsAtTheEnd) {
    Player player;
    Town town(SQUARE);
    town.Start(player);
    ASSERT_TRUE(town.path->driving());
    // 30 units at 10 a second, 0.2 a step: about 150 steps, a few more for the corners.
    int steps = 0;
    float longest = 0;
    Vector3 last = town.at();
    // The step cap keeps a car that does not arrive from hanging the test.
    while (town.path->driving() && steps < 1000) {
        player.Step(STEP);
        ++steps;
        longest = std::max(longest, Vector3::Distance(last, town.at()));
        last = town.at();
    }
    EXPECT_FALSE(town.path->driving());
    EXPECT_GE(steps, 145);
    EXPECT_LE(steps, 155);
    EXPECT_LE(longest, 0.2f + 1e-4f) << "never faster than the node's speed";
    EXPECT_LT(Vector3::Distance(town.at(), {0, 0, 10}), 0.35f + 1e-4f)
        << "within the threshold of the last node";
    EXPECT_EQ(town.path->currentNode(), 3);
    // Turning (30 degrees a second at this speed) onto the last leg, toward -x.
    EXPECT_LT(town.car->transform()->forward().x, -0.3f);
}

TEST(CarPath, StopPointHoldsTheCarForItsStopTime) {
    Player player;
    Town town(SQUARE);
    town.nodes[1]->StopPoint = true;
    town.nodes[1]->StopTime = 1;
    town.Start(player);
    int still = 0, steps = 0;
    Vector3 last = town.at();
    while (town.path->driving() && steps < 1000) {
        player.Step(STEP);
        ++steps;
        // Only an exactly unchanged position counts as standing. The car may halt up to the
        // threshold of 0.35 short of the node, hence the wider 0.5.
        if (town.at() == last && Vector3::Distance(town.at(), {10, 0, 0}) < 0.5f)
            ++still;
        last = town.at();
    }
    EXPECT_EQ(still, 50) << "one second of 0.02 s steps";
}

TEST(CarPath, SmoothStopEasesInAndOut) {
    Player player;
    Town town({{0, 0, 0}, {20, 0, 0}, {40, 0, 0}});
    town.nodes[1]->StopPoint = true;
    town.nodes[1]->SmoothStopping = true;
    town.nodes[1]->StopTime = 0.2f;
    town.Start(player);
    std::vector<float> speeds;
    std::vector<float> xs;
    // Both lists get one entry a step, so an index means the same step in either.
    for (int i = 0; i < 2000 && town.path->driving(); ++i) {
        player.Step(STEP);
        speeds.push_back(town.path->currentSpeed());
        xs.push_back(town.at().x);
    }
    ASSERT_FALSE(town.path->driving());
    // Approaching the stop: slower and slower, well below the cruising speed.
    float slowest = 10;
    std::size_t arrival = 0;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        // The first step within the threshold of the stop, at x = 19.65 or beyond. If there is
        // none, arrival stays 0 and the assertion after the loop fails.
        if (xs[i] >= 20 - 0.35f) {
            arrival = i;
            break;
        }
        if (xs[i] > 2 && i > 0) {
            EXPECT_LE(speeds[i], speeds[i - 1] + 1e-4f) << "step " << i;
        }
        // Not reached once the car has arrived, so standing at the stop does not pass for slow
        // driving.
        slowest = std::min(slowest, speeds[i]);
    }
    ASSERT_GT(arrival, 0u);
    EXPECT_LT(slowest, 1.0f);
    // Leaving: from 2 back up to 10.
    std::size_t leave = arrival + 1;
    // Skips the steps in which the car stands; the margin keeps rounding from looking like a
    // departure.
    while (leave < xs.size() && xs[leave] <= xs[arrival] + 1e-4f)
        ++leave;
    ASSERT_LT(leave, xs.size());
    EXPECT_NEAR(speeds[leave], 2.0f, 0.5f);
    for (std::size_t i = leave + 1; i < xs.size(); ++i)
        EXPECT_GE(speeds[i], speeds[i - 1] - 1e-4f) << "step " << i;
    EXPECT_GT(speeds.back(), 9.5f);
}

TEST(CarPath, TooFewNodesKeepTheCarParked) {
    Player player;
    auto log = CaptureLogSink::Install();
    Town town({{3, 0, 3}});
    town.Start(player);
    for (int i = 0; i < 10; ++i)
        player.Step(STEP);
    EXPECT_FALSE(town.path->driving());
    EXPECT_EQ(town.at(), (Vector3{3, 0, 3}));
    // The whole log is compared, so the message must come once and not on every step.
    EXPECT_EQ(log->Lines(), std::vector<std::string>{"Too few nodes to follow"});
}

TEST(CarPath, RepeatStartsThePathAgain) {
    Player player;
    Town town({{0, 0, 0}, {4, 0, 0}});
    town.path->Repeat = true;
    town.Start(player);
    bool backAtStart = false;
    for (int i = 0; i < 200; ++i) {
        player.Step(STEP);
        // The path is 4 units long, 20 steps at 0.2 a step. By step 30 the first run is over, so a
        // car near the start has come back to it and is not one that has yet to leave.
        if (i > 30 && Vector3::Distance(town.at(), {0, 0, 0}) < 0.5f)
            backAtStart = true;
    }
    // A single run would have ended long before the 200 steps were up.
    EXPECT_TRUE(town.path->driving());
    EXPECT_TRUE(backAtStart);
}
