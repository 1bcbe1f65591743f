#pragma once

#include <memory>

#include "engine/Coroutine.h"
#include "update/Request.h"

namespace Vorn::Framework {

// Holds a task while its request is neither done nor cancelled; an absent
// request counts as finished. Main thread.
class RequestAsync : public Engine::IWaitObject {
public:
    explicit RequestAsync(std::shared_ptr<Request> request) : _request(std::move(request)) {}
    bool keepWaiting() const override {
        return _request && !_request->IsDone() && !_request->IsCancel();
    }

private:
    std::shared_ptr<Request> _request;
};

// Holds a task while one task is not done; an absent task counts as finished.
// A task that failed is never done but cancels its request, which releases the
// waiter too (else a failed transfer would hold a sequential queue for ever).
// Main thread.
class TaskAsync : public Engine::IWaitObject {
public:
    explicit TaskAsync(std::shared_ptr<Task> task) : _task(std::move(task)) {}
    bool keepWaiting() const override {
        if (!_task || _task->IsDone())
            return false;
        auto request = _task->Request();
        return !(request && request->IsCancel());
    }

private:
    std::shared_ptr<Task> _task;
};

}  // namespace Vorn::Framework
