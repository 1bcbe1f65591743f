/*
 * Checks two ways to share one instance: a plain class that refuses direct construction once its
 * instance exists, and a component on a scene object that outlasts a scene load.
 */
#include "core/Singleton.h"

#include <gtest/gtest.h>

#include "core/SingletonComponent.h"
#include "engine/Player.h"

using namespace Vorn;

namespace {

struct Counter : Singleton<Counter> {
    int value = 0;
};

class Updater : public SingletonComponent<Updater> {
public:
    void Init() override { ++inits; }
    void Final() override {}
    int inits = 0;
};

}  // namespace

TEST(Singleton, OneInstanceAndDirectConstructionFailsAfterwards) {
    // Must come before the direct construction below, which is expected to fail because this
    // instance exists.
    Counter& first = Counter::Instance();
    first.value = 5;
    EXPECT_EQ(&Counter::Instance(), &first);
    try {
        Counter another;
        FAIL();
    } catch (const ApplicationException& e) {
        EXPECT_STREQ(
            e.what(),
            "You have tried to create a new singleton class where you should have instanced it. "
            "Replace your \"new class()\" with \"class.Instance\"");
    }
}

TEST(SingletonComponent, MadeOnceOnAPersistentObjectNamedAfterTheType) {
    Engine::Player player;
    auto instance = Updater::GetInstance();
    EXPECT_EQ(Updater::GetInstance(), instance);
    // The object's name is the qualified type name with a dot in place of the two colons.
    EXPECT_EQ(instance->sceneObject()->name(), "(anonymous namespace).Updater");
    player.LoadScene("Next");
    EXPECT_EQ(Updater::GetInstance(), instance);
    EXPECT_EQ(instance->inits, 0);  // users call Init themselves
}
