/*
 * Checks launch steps written as coroutines, alone and in a chain, by advancing a simulated player
 * frame by frame. A step passes through ready, start, work and complete; at ready and complete its
 * owner may receive a trigger and hold the step until firing it. A chain runs its steps in order
 * and ends by firing its own trigger or callback, or stops and keeps the error when a step fails.
 * The order of work is recorded in a list shared by the tests, which the fixture clears first.
 */
#include "core/Launcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/LauncherChain.h"
#include "core/VornException.h"
#include "core/VornFramework.h"
#include "engine/Debug.h"
#include "engine/Player.h"

using namespace Vorn;

namespace {

std::vector<std::string> trace;

struct TestOperator : AsyncOperator {};

// A step whose work records its name, waits some frames and then, as configured, clears IsComplete
// or throws. Fields that are public are set or read directly by the tests.
class TestLauncher : public Launcher<TestOperator> {
public:
    explicit TestLauncher(std::string name, bool clearComplete = false, int workFrames = 1)
        : _name(std::move(name)), _clearComplete(clearComplete), _workFrames(workFrames) {}
    int operatorsMade = 0;
    // Set: the work raises it after its frames.
    std::exception_ptr failWith;
    // Lets a test pass an error to ProcessException without running the coroutine.
    void Fail(std::exception_ptr e) { ProcessException(e); }

protected:
    Engine::Coroutine OnExecute() override {
        // Recorded before the first wait, so work that later fails still shows up in the trace.
        trace.push_back(_name + ".work");
        for (int i = 0; i < _workFrames; ++i)
            co_await Engine::NextFrame{};
        if (_clearComplete)
            IsComplete = false;
        // Thrown after at least one resumed frame by default, so the error leaves a suspended
        // coroutine and not the call that started it.
        if (failWith)
            std::rethrow_exception(failWith);
    }
    std::shared_ptr<TestOperator> CreateAsyncOperation() override {
        // The count reveals whether the operator was made at all, which a step without a start
        // handler avoids.
        ++operatorsMade;
        return std::make_shared<TestOperator>();
    }

private:
    std::string _name;
    bool _clearComplete;
    int _workFrames;
};

class LauncherTest : public testing::Test {
protected:
    // The trace is a global, so entries from an earlier test would otherwise break the exact
    // comparisons.
    void SetUp() override { trace.clear(); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            player.Step(0.02f);
    }
    Engine::Player player;
};

}  // namespace

TEST_F(LauncherTest, WithoutHandlersRunsThroughAndMakesNoOperator) {
    auto launcher = std::make_shared<TestLauncher>("a");
    auto handle = VornCore::Instance()->StartTask(launcher->Execute());
    // The frame counts in these tests are generous upper limits, not the exact number of frames a
    // step takes.
    Frames(10);
    EXPECT_TRUE(handle.IsDone());
    EXPECT_EQ(launcher->operatorsMade, 0);
    EXPECT_EQ(trace, (std::vector<std::string>{"a.work"}));
}

TEST_F(LauncherTest, OwnerHoldsReadyAndCompleteAndGetsTheOperator) {
    auto launcher = std::make_shared<TestLauncher>("a");
    // The handlers only store what they are given. Nothing fires the triggers until the test does,
    // which is what holds the step at each point.
    std::shared_ptr<WaitForTrigger> ready, complete;
    std::shared_ptr<TestOperator> op;
    launcher->SetOnReady(
        Delegate<void(std::shared_ptr<WaitForTrigger>)>::FromCallable([&](auto t) { ready = t; }));
    launcher->SetOnStart(
        Delegate<void(std::shared_ptr<TestOperator>)>::FromCallable([&](auto o) { op = o; }));
    launcher->SetOnComplete(Delegate<void(std::shared_ptr<WaitForTrigger>)>::FromCallable(
        [&](auto t) { complete = t; }));
    auto handle = VornCore::Instance()->StartTask(launcher->Execute());
    Frames(5);
    ASSERT_TRUE(ready);
    // The operator is delivered at start, after ready has been released, so it must still be
    // missing.
    EXPECT_FALSE(op);  // held at ready
    ready->Trigger();
    Frames(5);
    EXPECT_TRUE(op);
    ASSERT_TRUE(complete);
    EXPECT_FALSE(handle.IsDone());  // held at complete
    complete->Trigger();
    Frames(2);
    EXPECT_TRUE(handle.IsDone());
}

TEST_F(LauncherTest, ProcessExceptionGoesToTheHandlerOrIsRaised) {
    TestLauncher launcher("a");
    auto error = std::make_exception_ptr(VornException("disk full"));
    // Without a handler the error is thrown back to the caller; once one is set, the same call
    // returns normally and the handler gets the error.
    EXPECT_THROW(launcher.Fail(error), VornException);
    std::string seen;
    launcher.SetOnException(
        Delegate<void(std::exception_ptr)>::FromCallable([&](std::exception_ptr e) {
            try {
                std::rethrow_exception(e);
            } catch (const std::exception& ex) {
                seen = ex.what();
            }
        }));
    launcher.Fail(error);
    EXPECT_EQ(seen, "disk full");
}

TEST_F(LauncherTest, ChainRunsStepsInOrderAndFiresItsTriggerOnce) {
    // The flag makes the work clear IsComplete, which suppresses the complete notification but
    // does not stop the chain from moving on.
    std::shared_ptr<TestLauncher> first = std::make_shared<TestLauncher>("first", true);
    std::shared_ptr<TestLauncher> second = std::make_shared<TestLauncher>("second");
    std::shared_ptr<WaitForTrigger> completeOfFirst;
    first->SetOnComplete(Delegate<void(std::shared_ptr<WaitForTrigger>)>::FromCallable(
        [&](auto t) { completeOfFirst = t; }));
    LauncherChain chain({first, second});
    auto trigger = chain.Start();
    EXPECT_TRUE(chain.HasPendingTrigger());
    Frames(20);
    EXPECT_FALSE(trigger->keepWaiting());
    EXPECT_FALSE(chain.HasPendingTrigger());
    EXPECT_FALSE(completeOfFirst);  // the first step cleared IsComplete: no complete notification
    EXPECT_EQ(trace, (std::vector<std::string>{"first.work", "second.work"}));
    // The index has moved past the last of the two steps, 0 and 1.
    EXPECT_EQ(chain.LauncherIndex(), 2);
    try {
        // A chain can be started once: even after finishing, a second start throws.
        chain.Start();
        FAIL();
    } catch (const VornException& e) {
        EXPECT_STREQ(e.what(), "VornFramework already started.");
    }
}

TEST_F(LauncherTest, ChainWithCallbackCallsItOnceAndAHeldReadyHoldsTheChain) {
    auto held = std::make_shared<TestLauncher>("held");
    std::shared_ptr<WaitForTrigger> ready;
    held->SetOnReady(
        Delegate<void(std::shared_ptr<WaitForTrigger>)>::FromCallable([&](auto t) { ready = t; }));
    LauncherChain chain({held});
    int completed = 0;
    chain.Start(Delegate<void()>::FromCallable([&] { ++completed; }));
    // Held at ready, the step has not begun its work, so waiting longer changes nothing until the
    // trigger fires.
    Frames(50);
    EXPECT_EQ(completed, 0);
    EXPECT_TRUE(trace.empty());
    ready->Trigger();
    Frames(20);
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(chain.HasPendingCallback());
    // The overload with a callback refuses a second start as well.
    EXPECT_THROW(chain.Start(Delegate<void()>{}), VornException);
}

// A step whose work raises fails the chain: the owner's handler gets the error,
// nothing reports complete, no later step runs, and the chain keeps the failure.
TEST_F(LauncherTest, AStepWhoseWorkRaisesFailsTheChain) {
    struct Case {
        const char* name;
        bool withHandler;
        bool withCallback;  // Start(onComplete) rather than Start()
    };
    // Crosses both ways of starting a chain with and without an error handler, since the outcome
    // for the chain must be the same in all four.
    const Case cases[] = {
        {"trigger, handler", true, false},
        {"trigger, no handler", false, false},
        {"callback, handler", true, true},
        {"callback, no handler", false, true},
    };
    for (const auto& c : cases) {
        trace.clear();
        auto log = Engine::CaptureLogSink::Install();
        auto failing = std::make_shared<TestLauncher>("failing");
        failing->failWith =
            std::make_exception_ptr(VornException("OuterPackage is not initialised."));
        auto later = std::make_shared<TestLauncher>("later");
        int completes = 0;
        std::vector<std::string> handled;
        failing->SetOnComplete(
            Delegate<void(std::shared_ptr<WaitForTrigger>)>::FromCallable([&](auto t) {
                ++completes;
                // Releases the step at once, so a wrongly sent complete notification would let the
                // chain run on and show up in the trace, instead of quietly holding it.
                t->Trigger();
            }));
        if (c.withHandler) {
            failing->SetOnException(
                Delegate<void(std::exception_ptr)>::FromCallable([&](std::exception_ptr e) {
                    try {
                        std::rethrow_exception(e);
                    } catch (const std::exception& ex) {
                        handled.push_back(ex.what());
                    }
                }));
        }
        LauncherChain chain({failing, later});
        int chainCompleted = 0;
        std::shared_ptr<WaitForTrigger> trigger;
        if (c.withCallback) {
            chain.Start(Delegate<void()>::FromCallable([&] { ++chainCompleted; }));
        } else {
            trigger = chain.Start();
        }
        Frames(20);
        EXPECT_EQ(completes, 0) << c.name;
        EXPECT_EQ(trace, (std::vector<std::string>{"failing.work"})) << c.name;
        EXPECT_EQ(handled, c.withHandler
                               ? std::vector<std::string>{"OuterPackage is not initialised."}
                               : std::vector<std::string>{})
            << c.name;
        // The trigger exists only for the start without a callback. It must keep waiting, because
        // firing it would tell the owner that the launch succeeded.
        if (trigger) {
            EXPECT_TRUE(trigger->keepWaiting()) << c.name;
        }
        EXPECT_EQ(chainCompleted, 0) << c.name;
        // The chain drops its pending trigger and callback on failure, so neither can fire later.
        EXPECT_FALSE(chain.HasPendingTrigger()) << c.name;
        EXPECT_FALSE(chain.HasPendingCallback()) << c.name;
        ASSERT_TRUE(chain.Failure()) << c.name;
        // Exception pointers are equal when they refer to the same exception object, so the chain
        // keeps the step's own error, not a copy or a wrapper.
        EXPECT_EQ(failing->Failure(), chain.Failure()) << c.name;
        EXPECT_FALSE(later->Failure()) << c.name;
        auto lines = log->Lines(Engine::LogType::Exception);
        // Lines are searched for the message because the logged text may carry more than that. One
        // match is expected with or without a handler.
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& l) {
                                    return l.find("OuterPackage is not initialised.") !=
                                           std::string::npos;
                                }),
                  1)
            << c.name << ": logged once";
    }
}

TEST_F(LauncherTest, AHandlerThatRaisesFailsTheChainToo) {
    auto log = Engine::CaptureLogSink::Install();
    auto step = std::make_shared<TestLauncher>("step");
    // The error comes from the owner's ready handler instead of the work, so the chain fails
    // before any step has recorded something.
    step->SetOnReady(Delegate<void(std::shared_ptr<WaitForTrigger>)>::FromCallable(
        [](auto) { throw VornException("no start screen"); }));
    auto later = std::make_shared<TestLauncher>("later");
    LauncherChain chain({step, later});
    auto trigger = chain.Start();
    Frames(10);
    EXPECT_TRUE(trace.empty()) << "neither step did its work";
    EXPECT_TRUE(trigger->keepWaiting());
    ASSERT_TRUE(chain.Failure());
    EXPECT_THROW(std::rethrow_exception(chain.Failure()), VornException);
}

TEST_F(LauncherTest, StartingTheFrameworkWithoutStepsNamesInstallLaunchers) {
    // The framework's state is static, so it is reset to a known state without steps before the
    // start is tried.
    VornFramework::Reset();
    try {
        VornFramework::Start();
        FAIL() << "started without steps";
    } catch (const VornException& e) {
        EXPECT_NE(std::string(e.what()).find("InstallLaunchers"), std::string::npos) << e.what();
    }
    // A refused start must not count as a start. The next call then tries the overload with a
    // callback, which is refused too.
    EXPECT_FALSE(VornFramework::Chain().IsStarted());
    EXPECT_THROW(VornFramework::Start(Delegate<void()>{}), VornException);
}

TEST(WaitObjects, TriggerAndYesOrNo) {
    WaitForTrigger trigger;
    EXPECT_TRUE(trigger.keepWaiting());
    trigger.Trigger();
    // Firing twice is allowed and leaves the trigger released.
    trigger.Trigger();
    EXPECT_FALSE(trigger.keepWaiting());
    WaitForYesOrNo answer;
    EXPECT_TRUE(answer.keepWaiting());
    answer.YesOrNo(true);
    // The later answer replaces the earlier one: yes followed by no reads as no, and the wait
    // stays over.
    answer.YesOrNo(false);
    EXPECT_FALSE(answer.keepWaiting());
    EXPECT_FALSE(answer.IsYes());
}
