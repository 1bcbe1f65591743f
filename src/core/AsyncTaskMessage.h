#pragma once

#include <exception>
#include <memory>

#include "core/IAsyncTask.h"
#include "core/IInternalMessage.h"

namespace Vorn {

// A finished work phase handed back to the main thread: the state the task
// asked for next, or the failure its work phase raised.
class AsyncTaskMessage : public IInternalMessage {
public:
    static constexpr std::int32_t AsyncMessageId = 100;

    AsyncTaskMessage(AsyncState state, std::shared_ptr<IAsyncTask> task)
        : _state(state), _task(std::move(task)) {}

    std::int32_t GetMessageId() const override { return AsyncMessageId; }

    AsyncState State() const { return _state; }
    void SetState(AsyncState state) { _state = state; }
    const std::shared_ptr<IAsyncTask>& AsyncTask() const { return _task; }
    void SetAsyncTask(std::shared_ptr<IAsyncTask> task) { _task = std::move(task); }
    const std::exception_ptr& Error() const { return _error; }
    void SetError(std::exception_ptr error) { _error = std::move(error); }

private:
    AsyncState _state;
    std::shared_ptr<IAsyncTask> _task;
    std::exception_ptr _error;
};

}  // namespace Vorn
