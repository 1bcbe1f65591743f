/*
 * Drives the async task manager with scripted tasks whose phases return preset states, then checks
 * which thread ran the work, how many completions one Update handles and where errors surface.
 * Work done on the pool ends as a message in the process-wide SystemMessageQueue, so a test first
 * waits for the expected count and then calls Update on its own thread to run the closing phase.
 * The manager and the queue are shared by these tests, so each one must leave the queue empty for
 * the exact counts in the next to hold.
 */
#include "core/AsyncManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/AsyncTaskMessage.h"
#include "core/SystemMessageQueue.h"
#include "engine/Debug.h"

using namespace Vorn;

namespace {

// Waits, with a deadline, until the pool has posted `count` messages.
void WaitForMessages(int count) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (SystemMessageQueue::Instance().GetCount() < count &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    // A fatal assertion in a helper returns from the helper alone, so after a timeout the calling
    // test records the failure and still runs on.
    ASSERT_GE(SystemMessageQueue::Instance().GetCount(), count);
}

// With the defaults a task walks Doing, After, Done. A test overrides one returned state to bend
// that path, and the counters show which phases ran. They are atomic because the work phase runs
// on a pool thread while the test reads from its own.
struct ScriptedTask : IAsyncTask {
    AsyncState before = AsyncState::Doing, doing = AsyncState::After, after = AsyncState::Done;
    std::atomic<int> beforeCalls{0}, doCalls{0}, afterCalls{0};
    std::atomic<bool> workOnMainThread{false};
    // Taken at construction, so a task must be created on the thread that the test treats as the
    // main one.
    std::thread::id mainThread = std::this_thread::get_id();
    bool throwInWork = false;
    std::vector<std::string>* finished = nullptr;
    std::string name;

    AsyncState BeforeAsyncTask() override {
        ++beforeCalls;
        return before;
    }
    AsyncState DoAsyncTask() override {
        ++doCalls;
        workOnMainThread = std::this_thread::get_id() == mainThread;
        if (throwInWork)
            throw IOException("read failed");
        return doing;
    }
    AsyncState AfterAsyncTask() override {
        ++afterCalls;
        if (finished)
            finished->push_back(name);
        return after;
    }
};

// Has no task behind it, so it serves both as a message the manager has to ignore and as a cheap
// payload for the queue test.
struct OtherMessage : IInternalMessage {
    std::int32_t GetMessageId() const override { return 7; }
};

}  // namespace

TEST(AsyncManager, PhasesRunOnTheirThreadsOnePerFrame) {
    auto& manager = AsyncManager::Instance();
    std::vector<std::string> finished;
    std::vector<std::shared_ptr<ScriptedTask>> tasks;
    for (const char* name : {"a", "b", "c"}) {
        auto task = std::make_shared<ScriptedTask>();
        task->name = name;
        task->finished = &finished;
        tasks.push_back(task);
        manager.ExecuteAsyncTask(task);
        // No Update runs inside this loop, so the count climbs 1, 2, 3. Starting the next task
        // before the previous message arrived would let the pool decide the order.
        WaitForMessages(static_cast<int>(tasks.size()));  // arrival order a, b, c
    }
    // All three work phases are over by now, yet no task has finished: the closing phase waits for
    // Update, which takes one message per call.
    EXPECT_TRUE(finished.empty());
    manager.Update();
    EXPECT_EQ(finished, (std::vector<std::string>{"a"}));
    manager.Update();
    manager.Update();
    EXPECT_EQ(finished, (std::vector<std::string>{"a", "b", "c"}));
    for (auto& task : tasks)
        EXPECT_FALSE(task->workOnMainThread);
    manager.Update();  // nothing queued: nothing happens
}

TEST(AsyncManager, LoopedPhasesFailWithTheirMessage) {
    auto& manager = AsyncManager::Instance();
    auto before = std::make_shared<ScriptedTask>();
    // A phase that returns its own state would repeat forever. For the first phase this is noticed
    // inside ExecuteAsyncTask, so the caller gets the exception directly.
    before->before = AsyncState::Before;
    try {
        manager.ExecuteAsyncTask(before);
        FAIL();
    } catch (const ApplicationException& e) {
        EXPECT_STREQ(e.what(), "AsyncTask Vorn.AsyncState [AS_Before] looped.");
    }
    auto after = std::make_shared<ScriptedTask>();
    // Going straight to After skips the pool, so the closing phase runs within ExecuteAsyncTask
    // and its loop is raised there too.
    after->before = AsyncState::After;
    after->after = AsyncState::After;
    EXPECT_THROW(manager.ExecuteAsyncTask(after), ApplicationException);
    auto doing = std::make_shared<ScriptedTask>();
    // This loop comes from the work phase, so it reaches the test only through the queued message,
    // when Update handles it.
    doing->doing = AsyncState::Doing;
    manager.ExecuteAsyncTask(doing);
    WaitForMessages(1);
    try {
        manager.Update();
        FAIL();
    } catch (const ApplicationException& e) {
        EXPECT_STREQ(e.what(), "AsyncTask Vorn.AsyncState [AS_Doing] looped.");
    }
}

TEST(AsyncManager, BeforeReturningDoneSkipsTheWork) {
    auto task = std::make_shared<ScriptedTask>();
    task->before = AsyncState::Done;
    AsyncManager::Instance().ExecuteAsyncTask(task);
    EXPECT_EQ(task->doCalls, 0);
    EXPECT_EQ(SystemMessageQueue::Instance().GetCount(), 0);
}

TEST(AsyncManager, AFailingWorkPhaseIsReportedOnTheMainThread) {
    // Installed before the task starts so that the sink is in place whenever the error is logged.
    auto log = Engine::CaptureLogSink::Install();
    auto task = std::make_shared<ScriptedTask>();
    task->throwInWork = true;
    AsyncManager::Instance().ExecuteAsyncTask(task);
    WaitForMessages(1);
    AsyncManager::Instance().Update();
    // Work that throws still posts a message, but Update logs the exception instead of running the
    // closing phase.
    EXPECT_EQ(task->afterCalls, 0);
    EXPECT_EQ(log->Lines(Engine::LogType::Exception),
              (std::vector<std::string>{"Vorn::IOException: read failed"}));
}

TEST(AsyncManager, OtherMessagesAreDropped) {
    SystemMessageQueue::Instance().Offer(std::make_shared<OtherMessage>());
    AsyncManager::Instance().Update();
    EXPECT_EQ(SystemMessageQueue::Instance().GetCount(), 0);
}

TEST(SystemMessageQueue, ConcurrentProducersAndAConsumerLoseNothing) {
    auto& queue = SystemMessageQueue::Instance();
    constexpr int PRODUCERS = 4, EACH = 2000;
    std::vector<std::thread> producers;
    for (int p = 0; p < PRODUCERS; ++p) {
        producers.emplace_back([&] {
            for (int i = 0; i < EACH; ++i)
                queue.Offer(std::make_shared<OtherMessage>());
        });
    }
    int consumed = 0;
    // The deadline turns a lost message into a failed count rather than a test that hangs.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (consumed < PRODUCERS * EACH && std::chrono::steady_clock::now() < deadline) {
        if (queue.Poll())
            ++consumed;
    }
    // Joined before the final checks, so no producer can still add a message when the queue is
    // expected to be empty.
    for (auto& t : producers)
        t.join();
    EXPECT_EQ(consumed, PRODUCERS * EACH);
    EXPECT_EQ(queue.GetCount(), 0);
    EXPECT_EQ(queue.Poll(), nullptr);
}
