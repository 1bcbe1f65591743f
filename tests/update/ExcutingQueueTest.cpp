/*
 * Runs the synchronous and the sequential asynchronous request queue under a stepped clock and
 * checks which tasks have run and which requests have been reported after a given frame. The
 * fixture wires a queue with recording executors: the synchronous one marks its task done at once,
 * the asynchronous one leaves it open so that the test decides when it ends. A queue's Excute
 * coroutine is started through VornCore and then moved on by player.Step. The last test needs no
 * queue and checks tag lookup and the done state of a request on its own.
 */
#include "update/ExcutingQueue.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/VornCore.h"
#include "engine/Debug.h"
#include "engine/Player.h"
#include "update/Request.h"

using namespace Vorn::Framework;

namespace {

class TagTask : public Task {
public:
    explicit TagTask(std::string tag) { Tag = std::move(tag); }
};

class TagRequest : public Request {
public:
    static std::shared_ptr<TagRequest> With(const std::vector<std::string>& tags) {
        auto request = std::make_shared<TagRequest>();
        for (const std::string& tag : tags)
            request->AddTask(std::make_shared<TagTask>(tag));
        return request;
    }
};

// A queue under the virtual clock, with executors that record what they were given.
class ExcutingQueueTest : public testing::Test {
protected:
    template <class Queue>
    void Wire(Queue& queue) {
        queue.SetTaskExcutor(IExcutingQueue<TagRequest, TagTask>::TaskExcutor::FromCallable(
            [this](std::shared_ptr<TagTask> task) {
                ran.push_back(task->Tag);
                task->SetIsDone(true);
            }));
        queue.SetTaskAsyncExcutor(IExcutingQueue<TagRequest, TagTask>::TaskExcutor::FromCallable(
            [this](std::shared_ptr<TagTask> task) {
                // The task is kept and left undone, so the queue stays on it until a test calls
                // SetIsDone on started.back().
                started.push_back(task);
                ran.push_back(task->Tag);
            }));
        queue.SetRequestExcuted(IExcutingQueue<TagRequest, TagTask>::RequestExcuted::FromCallable(
            [this](std::shared_ptr<TagRequest> request) { excuted.push_back(request); }));
    }

    Engine::Player player;
    std::vector<std::string> ran;
    std::vector<std::shared_ptr<TagTask>> started;
    std::vector<std::shared_ptr<TagRequest>> excuted;
};

TEST_F(ExcutingQueueTest, SynchronousQueueRunsOneLiveRequestPerFrameAndDropsTheRest) {
    ExcutingQueue<TagRequest, TagTask> queue;
    Wire(queue);
    auto first = TagRequest::With({"a1", "a2"});
    auto empty = TagRequest::With({});
    auto cancelled = TagRequest::With({"c1"});
    cancelled->Cancle();
    auto second = TagRequest::With({"b1"});
    // The empty and the cancelled request sit between the two live ones. A queue that spent a
    // frame on either would not have run b1 by the first Step below.
    for (const auto& request : {first, empty, cancelled, second})
        queue.AddRequest(request);

    // StartTask already runs the coroutine up to its first wait, so both tasks of the first
    // request have run before any Step.
    auto handle = Vorn::VornCore::Instance()->StartTask(queue.Excute());
    EXPECT_EQ(ran, (std::vector<std::string>{"a1", "a2"}));
    EXPECT_EQ(excuted, (std::vector<std::shared_ptr<TagRequest>>{first}));
    player.Step(0.02f);
    EXPECT_EQ(ran, (std::vector<std::string>{"a1", "a2", "b1"}));
    EXPECT_EQ(excuted, (std::vector<std::shared_ptr<TagRequest>>{first, second}));
    player.Step(0.02f);
    EXPECT_TRUE(handle.IsDone());
    EXPECT_TRUE(queue.GetQueue().empty());
}

TEST_F(ExcutingQueueTest, SequentialQueueStartsEachTaskAfterTheOneBeforeAndStopsWhenCancelled) {
    AsyncExcutingQueueSeq<TagRequest, TagTask> queue;
    Wire(queue);
    auto first = TagRequest::With({"t1", "t2", "t3"});
    auto second = TagRequest::With({"u1"});
    queue.AddRequest(first);
    queue.AddRequest(second);

    auto handle = Vorn::VornCore::Instance()->StartTask(queue.Excute());
    EXPECT_EQ(ran, (std::vector<std::string>{"t1"}));
    player.Step(0.02f);
    EXPECT_EQ(ran, (std::vector<std::string>{"t1"}));  // t1 is not done yet
    // Marking t1 done starts nothing by itself; the walk sees the flag when the next Step resumes
    // it.
    started.back()->SetIsDone(true);
    player.Step(0.02f);
    EXPECT_EQ(ran, (std::vector<std::string>{"t1", "t2"}));
    EXPECT_TRUE(excuted.empty());
    // The request is cancelled while t2 runs: once t2 is done the walk stops before t3.
    first->Cancle();
    started.back()->SetIsDone(true);
    // This one Step ends the walk of first and starts u1. A cancelled request is still reported
    // through excuted, although its t3 never ran.
    player.Step(0.02f);
    EXPECT_EQ(excuted, (std::vector<std::shared_ptr<TagRequest>>{first}));
    EXPECT_EQ(ran, (std::vector<std::string>{"t1", "t2", "u1"}));
    started.back()->SetIsDone(true);
    player.Step(0.02f);
    EXPECT_EQ(excuted, (std::vector<std::shared_ptr<TagRequest>>{first, second}));
    player.Step(0.02f);
    EXPECT_TRUE(handle.IsDone());
}

TEST(RequestTags, DuplicateTagIsReportedAndFindsTheNewerTask) {
    auto log = Engine::CaptureLogSink::Install();
    auto request = TagRequest::With({});
    auto older = std::make_shared<TagTask>("same");
    auto newer = std::make_shared<TagTask>("same");
    request->AddTask(older);
    // A tag already in use is logged but does not stop the task from being added: the count
    // becomes 2 and the lookup moves to the newer task. The older one still belongs to the
    // request, so it too has to be done before IsDone turns true.
    request->AddTask(newer);
    EXPECT_EQ(request->TaskCount(), 2);
    EXPECT_EQ(request->GetTaskByTag("same"), newer);
    EXPECT_EQ(request->GetTaskByTag("none"), nullptr);
    EXPECT_EQ(older->Request().get(), request.get());
    bool reported = false;
    for (const auto& record : log->Records())
        reported = reported || record.message == "Same Tag already exist: same";
    EXPECT_TRUE(reported);
    EXPECT_FALSE(request->IsDone());
    older->SetIsDone(true);
    newer->SetIsDone(true);
    EXPECT_TRUE(request->IsDone());
    EXPECT_EQ(request->ExcutedCount(), 2);
}

}  // namespace
