/*
 * Runs the hotfix step as a coroutine, frame by frame, and checks how far it gets depending on the
 * answer to its update question and on which handlers are set. The start handler hands out an
 * operator, which the tests keep to read step, progress and done state from outside. Further tests
 * check the progress arithmetic on a bare operation and the callback adapters that feed progress
 * and errors into a launcher.
 */
#include "update/HotfixLauncher.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/VornCore.h"
#include "engine/Player.h"
#include "update/HotfixCallback.h"

using namespace Vorn;
using namespace Vorn::Framework;

namespace {

class HotfixLauncherTest : public testing::Test {
protected:
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            player.Step(0.02f);
    }
    // Starts the step with a start handler that keeps the operator.
    Engine::CoroutineHandle Start(const std::shared_ptr<HotfixLauncher>& launcher) {
        launcher->SetOnStart(Delegate<void(std::shared_ptr<IHotfixLaunchOperator>)>::FromCallable(
            [this](auto op) { operation = std::move(op); }));
        // The completion handler receives a trigger and fires it at once, so the step is not held
        // up at its end.
        launcher->SetOnComplete(
            Delegate<void(std::shared_ptr<WaitForTrigger>)>::FromCallable([this](auto trigger) {
                completed = true;
                trigger->Trigger();
            }));
        return VornCore::Instance()->StartTask(launcher->Execute());
    }

    Engine::Player player;
    // Null until the launcher calls the start handler, so tests step some frames before they use
    // it.
    std::shared_ptr<IHotfixLaunchOperator> operation;
    bool completed = false;
};

TEST_F(HotfixLauncherTest, ConsentYesRunsToUpdatingAndCompletes) {
    auto launcher = std::make_shared<HotfixLauncher>();
    std::shared_ptr<WaitForYesOrNo> asked;
    int number = 0;
    // The handler stores the question without answering it, which lets the test look at the state
    // while the launcher is still waiting.
    launcher->SetOnNeedUpdate(
        IHotfixLauncher::NeedUpdate::FromCallable([&](auto wait, std::int32_t n) {
            asked = wait;
            number = n;
        }));
    auto handle = Start(launcher);
    Frames(3);
    ASSERT_TRUE(asked);
    EXPECT_EQ(number, 100);
    ASSERT_TRUE(operation);
    EXPECT_EQ(operation->Step(), HotfixStep::Checking);
    EXPECT_FALSE(operation->IsDone());
    // Until this answer the step stays in Checking, however many frames pass.
    asked->YesOrNo(true);
    Frames(5);
    EXPECT_TRUE(handle.IsDone());
    EXPECT_TRUE(completed);
    EXPECT_EQ(operation->Step(), HotfixStep::Updating);
    EXPECT_TRUE(operation->IsDone());
    EXPECT_FLOAT_EQ(operation->Progress(), 1.0f);
}

TEST_F(HotfixLauncherTest, ConsentNoEndsWithoutCompletionInChecking) {
    auto launcher = std::make_shared<HotfixLauncher>();
    // The answer is given inside the handler call itself, not some frames later as in the test
    // before.
    launcher->SetOnNeedUpdate(IHotfixLauncher::NeedUpdate::FromCallable(
        [](auto wait, std::int32_t) { wait->YesOrNo(false); }));
    auto handle = Start(launcher);
    Frames(5);
    EXPECT_TRUE(handle.IsDone());
    EXPECT_FALSE(completed);
    EXPECT_EQ(operation->Step(), HotfixStep::Checking);
    // The coroutine has ended, yet the operation does not count as done: a refused update is not a
    // completed one.
    EXPECT_FALSE(operation->IsDone());
}

TEST_F(HotfixLauncherTest, WithoutStartHandlerNoOperatorIsMade) {
    auto launcher = std::make_shared<HotfixLauncher>();
    auto handle = VornCore::Instance()->StartTask(launcher->Execute());
    Frames(5);
    EXPECT_TRUE(handle.IsDone());
    EXPECT_FALSE(launcher->Operation());
    EXPECT_EQ(launcher->ConfigNetType(), NetType::HTTP);
    EXPECT_EQ(launcher->AssetNetType(), NetType::HTTP);
}

TEST(HotfixLaunchOperation, StepProgressMapsOntoHalves) {
    struct Row {
        HotfixStep step;
        float stepProgress;
        float overall;
    };
    HotfixLaunchOperation operation;
    // Each step covers half of the overall progress. Checking at 0.5 gives 0.5 / 2 = 0.25, and
    // Updating at 0.5 gives 0.5 + 0.5 / 2 = 0.75, so the end of Checking and the start of Updating
    // meet at 0.5.
    for (const Row& row :
         {Row{HotfixStep::Checking, 0.5f, 0.25f}, Row{HotfixStep::Checking, 1, 0.5f},
          Row{HotfixStep::Updating, 0, 0.5f}, Row{HotfixStep::Updating, 0.5f, 0.75f},
          Row{HotfixStep::Updating, 1, 1}}) {
        // The step has to be set before its progress, because changing to another step puts the
        // step progress back to 0.
        operation.SetStep(row.step);
        operation.SetStepProgress(row.stepProgress);
        EXPECT_FLOAT_EQ(operation.Progress(), row.overall)
            << static_cast<int>(row.step) << " " << row.stepProgress;
    }
    operation.SetStep(HotfixStep::Updating);
    EXPECT_FLOAT_EQ(operation.StepProgress(), 1);  // same step: kept
    operation.SetStep(HotfixStep::Checking);
    EXPECT_FLOAT_EQ(operation.StepProgress(), 0);  // new step: reset
}

TEST_F(HotfixLauncherTest, AdaptersDriveProgressAndHandErrorsToTheStep) {
    auto launcher = std::make_shared<HotfixLauncher>();
    std::exception_ptr handled;
    launcher->SetOnException(
        Delegate<void(std::exception_ptr)>::FromCallable([&](auto e) { handled = e; }));
    std::shared_ptr<WaitForYesOrNo> asked;
    launcher->SetOnNeedUpdate(
        IHotfixLauncher::NeedUpdate::FromCallable([&](auto wait, std::int32_t) { asked = wait; }));
    Start(launcher);
    Frames(2);
    ConfigCallback config(launcher);
    config.OnProcess(0.5f);
    EXPECT_FLOAT_EQ(operation->Progress(), 0.25f);
    // Completion fills the current step, which for Checking means half of the whole.
    config.OnComplate();
    EXPECT_FLOAT_EQ(operation->Progress(), 0.5f);
    // The yes moves the launcher on to Updating. Without it the asset progress of 0.5 below would
    // map to 0.25 instead of 0.75.
    asked->YesOrNo(true);
    Frames(3);
    AssetBundleCallback assets(launcher);
    assets.OnProcess(0.5f);
    EXPECT_FLOAT_EQ(operation->Progress(), 0.75f);
    assets.OnCancel();
    EXPECT_FLOAT_EQ(operation->Progress(), 0.75f);
    assets.OnError(std::make_exception_ptr(VornException("boom")));
    ASSERT_TRUE(handled);
    // This launcher is never executed and has no exception handler, so progress has no operator to
    // go to and OnError throws the error on to its caller.
    ConfigCallback withoutHandler(std::make_shared<HotfixLauncher>());
    withoutHandler.OnProcess(0.3f);  // no operator: nothing to move
    EXPECT_THROW(withoutHandler.OnError(std::make_exception_ptr(VornException("raised"))),
                 VornException);
}

}  // namespace
