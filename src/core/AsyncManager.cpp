/*
 * Runs a task as a small state machine in which each phase returns the next state. Before and
 * After run inline on the calling thread, while Doing queues DoWork on the pool, which offers its
 * result to SystemMessageQueue. Update polls that message and re-enters the machine at the state
 * it carries.
 */
#include "core/AsyncManager.h"

#include <string>

#include "base/Exceptions.h"
#include "base/ThreadPool.h"
#include "core/AsyncTaskMessage.h"
#include "core/SystemMessageQueue.h"
#include "engine/Debug.h"

namespace Vorn {

namespace {

[[noreturn]] void Looped(const char* phase) {
    throw ApplicationException(std::string("AsyncTask Vorn.AsyncState [") + phase + "] looped.");
}

}  // namespace

void AsyncManager::ExecuteAsyncTask(const std::shared_ptr<IAsyncTask>& asyncTask) {
    ExecuteAsyncTask(AsyncState::Before, asyncTask);
}

void AsyncManager::ExecuteAsyncTask(AsyncState state,
                                    const std::shared_ptr<IAsyncTask>& asyncTask) {
    for (;;) {
        switch (state) {
            case AsyncState::Before:
                state = asyncTask->BeforeAsyncTask();
                // A phase that returns its own state would spin this loop, so it throws instead.
                if (state == AsyncState::Before)
                    Looped("AS_Before");
                break;
            case AsyncState::Doing:
                ThreadPool::Shared().QueueUserWorkItem([asyncTask] { DoWork(asyncTask); });
                return;
            case AsyncState::After:
                state = asyncTask->AfterAsyncTask();
                if (state == AsyncState::After)
                    Looped("AS_After");
                break;
            default:
                return;
        }
    }
}

void AsyncManager::DoWork(const std::shared_ptr<IAsyncTask>& asyncTask) {
    auto message = std::make_shared<AsyncTaskMessage>(AsyncState::Done, asyncTask);
    // Caught here so that a failed phase still reaches Update as a message; its state stays Done,
    // but Update looks at the error first.
    try {
        message->SetState(asyncTask->DoAsyncTask());
    } catch (...) {
        message->SetError(std::current_exception());
    }
    SystemMessageQueue::Instance().Offer(std::move(message));
}

void AsyncManager::Update() {
    auto& queue = SystemMessageQueue::Instance();
    if (queue.GetCount() == 0)
        return;
    auto message = queue.Poll();
    if (!message || message->GetMessageId() != AsyncTaskMessage::AsyncMessageId)
        return;
    auto taskMessage = std::dynamic_pointer_cast<AsyncTaskMessage>(message);
    if (!taskMessage)
        return;
    if (taskMessage->Error()) {
        Engine::Debug::LogException(taskMessage->Error());
        return;
    }
    // Doing again would requeue the same work; Before and After are accepted, and Done takes the
    // default case and ends the task.
    if (taskMessage->State() == AsyncState::Doing)
        Looped("AS_Doing");
    ExecuteAsyncTask(taskMessage->State(), taskMessage->AsyncTask());
}

}  // namespace Vorn
