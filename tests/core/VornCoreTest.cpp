/*
 * Checks lists of callbacks on their own and then through the hub that a simulated player drives.
 * The first part uses numbered callbacks that change the list while it is being dispatched, and
 * compares two walks in a row. The second part steps, pauses, blurs and quits the player, and
 * looks at which hub callbacks ran and what was logged. Callbacks are matched by identity, made
 * from a target and an index or member function, and that decides both refusal of duplicates and
 * removal.
 */
#include "core/VornCore.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/Debug.h"
#include "engine/Player.h"

using namespace Vorn;

namespace {

// Named callbacks whose identity is their index, so a test can register and
// unregister "the same" callback from inside another one.
struct Script {
    std::vector<std::string> calls;
    std::vector<std::function<void()>> actions;
    CallbackList<> list;

    VornCore::Callback Named(int index) {
        return VornCore::Callback(DelegateIdentity::Of(this, index), [this, index] {
            // Recorded before the action runs, so a callback that removes itself still appears in
            // the walk.
            calls.push_back(std::to_string(index));
            // Calling an empty std::function throws, and most callbacks here have no action.
            if (actions[static_cast<std::size_t>(index)])
                actions[static_cast<std::size_t>(index)]();
        });
    }
};

// An action that runs on its first call only.
std::function<void()> Once(std::function<void()> action) {
    // Held through a shared pointer because std::function copies its callable: all copies must see
    // the same flag, or a copy would run the action again.
    auto ran = std::make_shared<bool>(false);
    return [ran, action] {
        if (!*ran) {
            *ran = true;
            action();
        }
    };
}

}  // namespace

TEST(CallbackList, AddAndRemoveDuringDispatch) {
    // The expected walks follow from stepping by position over the live list. When 0 removes
    // itself from 0, 1, 2, entry 1 slides into position 0 and the walk goes on at position 1,
    // which is now 2. When 1 removes 0, the list is 1, 2 and the next position, 2, is past the
    // end, so 2 is missed in that walk and called in the next.
    struct Case {
        const char* name;
        int registered;                        // callbacks 0..n-1 in order
        std::function<void(Script&)> arrange;  // sets actions
        std::vector<std::string> firstWalk, secondWalk;
    } cases[] = {
        {"plain order", 3, [](Script&) {}, {"0", "1", "2"}, {"0", "1", "2"}},
        {"appended during the walk runs in it",
         2,
         [](Script& s) { s.actions[0] = Once([&s] { s.list.Register(s.Named(2)); }); },
         {"0", "1", "2"},
         {"0", "1", "2"}},
        {"removing itself skips the next once",
         3,
         [](Script& s) { s.actions[0] = [&s] { s.list.UnRegister(s.Named(0)); }; },
         {"0", "2"},
         {"1", "2"}},
        {"removing an earlier entry skips the next",
         3,
         [](Script& s) { s.actions[1] = Once([&s] { s.list.UnRegister(s.Named(0)); }); },
         {"0", "1"},
         {"1", "2"}},
        {"removing a later entry means it is not called",
         3,
         [](Script& s) { s.actions[0] = Once([&s] { s.list.UnRegister(s.Named(2)); }); },
         {"0", "1"},
         {"0", "1"}},
        {"removing an unknown callback does nothing",
         2,
         [](Script& s) { s.actions[0] = [&s] { s.list.UnRegister(s.Named(7)); }; },
         {"0", "1"},
         {"0", "1"}},
    };
    for (auto& c : cases) {
        Script s;
        // Gives room for indices 0 to 7; a callback indexes this vector with no bounds check, so
        // it must be sized before the first dispatch.
        s.actions.resize(8);
        for (int i = 0; i < c.registered; ++i)
            s.list.Register(s.Named(i));
        c.arrange(s);
        s.list.Dispatch();
        EXPECT_EQ(s.calls, c.firstWalk) << c.name;
        s.calls.clear();
        s.list.Dispatch();
        EXPECT_EQ(s.calls, c.secondWalk) << c.name;
    }
}

namespace {

struct Target {
    int hits = 0;
    void Hit() { ++hits; }
};

class VornCoreTest : public testing::Test {
protected:
    Engine::Player player;
};

}  // namespace

TEST_F(VornCoreTest, DuplicateRegistrationIsRefusedByIdentity) {
    Target a, b;
    auto hub = VornCore::Instance();
    hub->RegisterUpdate({&a, &Target::Hit});
    EXPECT_THROW(hub->RegisterUpdate({&a, &Target::Hit}), RepeatedRegisterException);
    hub->RegisterUpdate({&b, &Target::Hit});  // same function, other target
    player.Step(0.01f);
    EXPECT_EQ(a.hits, 1);
    EXPECT_EQ(b.hits, 1);
    // A newly built callback is enough to unregister, since the same target and function give the
    // same identity. The later step leaves the count at 1.
    hub->UnRegisterUpdate({&a, &Target::Hit});
    hub->UnRegisterUpdate({&b, &Target::Hit});
    player.Step(0.01f);
    EXPECT_EQ(a.hits, 1);
}

TEST_F(VornCoreTest, MomentsReachTheirLists) {
    std::vector<std::string> seen;
    auto hub = VornCore::Instance();
    auto record = [&](std::string name) {
        // The name is copied into the callback, because the parameter is gone once record returns;
        // seen is shared by reference.
        return VornCore::Callback::FromCallable([&seen, name] { seen.push_back(name); });
    };
    hub->RegisterUpdate(record("update"));
    hub->RegisterLateUpdate(record("late"));
    hub->RegisterFixedUpdate(record("fixed"));
    hub->RegisterOnApplicationQuit(record("quit"));
    hub->RegisterOnApplicationPause(VornCore::FlagCallback::FromCallable(
        [&](bool p) { seen.push_back(p ? "pause" : "resume"); }));
    hub->RegisterOnApplicationFocus(VornCore::FlagCallback::FromCallable(
        [&](bool f) { seen.push_back(f ? "focus" : "blur"); }));
    // A step of 0.02 is long enough for one fixed update, which is expected ahead of update and
    // late update in the same frame.
    player.Step(0.02f);
    player.Pause(true);
    player.Focus(false);
    player.Quit();
    EXPECT_EQ(seen, (std::vector<std::string>{"fixed", "update", "late", "pause", "blur", "quit"}));
    EXPECT_EQ(VornCore::Instance()->sceneObject()->name(), "VornCore");
}

TEST_F(VornCoreTest, AThrowingCallbackStopsThisDispatchOnly) {
    auto log = Engine::CaptureLogSink::Install();
    int after = 0, failures = 0;
    auto hub = VornCore::Instance();
    hub->RegisterUpdate(VornCore::Callback::FromCallable([&] {
        // Throws on the first frame and passes afterwards.
        if (failures++ == 0)
            throw VornException("first frame fails");
    }));
    hub->RegisterUpdate(VornCore::Callback::FromCallable([&] { ++after; }));
    player.Step(0.01f);
    // The counter is registered behind the thrower, so the first frame ends before reaching it.
    // The exception does not leave Step; it is logged with its type and message.
    EXPECT_EQ(after, 0);
    player.Step(0.01f);
    EXPECT_EQ(after, 1);
    EXPECT_EQ(log->Lines(Engine::LogType::Exception),
              (std::vector<std::string>{"Vorn::VornException: first frame fails"}));
}

TEST_F(VornCoreTest, LogWritesOneTaggedLine) {
    auto log = Engine::CaptureLogSink::Install();
    VornCore::Log("hello world");
    // The two-argument form is expected to write no line.
    VornCore::Log("tag", "ignored");
    EXPECT_EQ(log->Lines(), (std::vector<std::string>{"#Vorn# hello world"}));
}

TEST_F(VornCoreTest, HubSurvivesSceneChanges) {
    auto hub = VornCore::Instance();
    player.LoadScene("Other");
    EXPECT_EQ(VornCore::Instance(), hub);
    // Equal handles alone do not show that the object still lives, so the engine is asked too.
    EXPECT_FALSE(Engine::Object::IsNull(hub));
}
