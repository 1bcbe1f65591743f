#pragma once

#include <deque>
#include <memory>

#include "base/Delegate.h"
#include "engine/Coroutine.h"
#include "update/RequestAsync.h"

namespace Vorn::Framework {

// A queue of requests of type R made of tasks of type T, with the executors and
// the executed hook its owner sets. Main thread only.
template <class R, class T>
class IExcutingQueue {
public:
    using TaskExcutor = Delegate<void(std::shared_ptr<T>)>;
    using RequestExcuted = Delegate<void(std::shared_ptr<R>)>;

    virtual ~IExcutingQueue() = default;
    virtual void AddRequest(std::shared_ptr<R> req) = 0;
    // Works through the queued requests; ends when the queue is empty.
    virtual Engine::Coroutine Excute() = 0;
    virtual void SetTaskExcutor(TaskExcutor excutor) = 0;
    virtual void SetTaskAsyncExcutor(TaskExcutor excutor) = 0;
    virtual void SetRequestExcuted(RequestExcuted onExcuted) = 0;
    virtual void ExcuteTask(std::shared_ptr<T> task) = 0;
    virtual void ExcuteTaskAsync(std::shared_ptr<T> task) = 0;
    virtual void OnRequestExcuted(std::shared_ptr<R> req) = 0;
};

// The FIFO and the delegates; strategies differ only in Excute().
template <class R, class T>
class AbsExcutingQueue : public IExcutingQueue<R, T> {
public:
    using typename IExcutingQueue<R, T>::TaskExcutor;
    using typename IExcutingQueue<R, T>::RequestExcuted;

    void AddRequest(std::shared_ptr<R> req) override { _excutingQueue.push_back(std::move(req)); }
    void SetTaskExcutor(TaskExcutor excutor) override { _excutor = excutor; }
    void SetTaskAsyncExcutor(TaskExcutor excutor) override { _asyncExcutor = excutor; }
    void SetRequestExcuted(RequestExcuted onExcuted) override { _onExcuted = onExcuted; }
    void ExcuteTask(std::shared_ptr<T> task) override {
        if (_excutor)
            _excutor(std::move(task));
    }
    void ExcuteTaskAsync(std::shared_ptr<T> task) override {
        if (_asyncExcutor)
            _asyncExcutor(std::move(task));
    }
    void OnRequestExcuted(std::shared_ptr<R> req) override {
        if (_onExcuted)
            _onExcuted(std::move(req));
    }
    std::deque<std::shared_ptr<R>>& GetQueue() { return _excutingQueue; }

protected:
    // The next request that is neither done nor cancelled; the others are dropped
    // without a word. Null when the queue is empty.
    std::shared_ptr<R> NextLiveRequest() {
        while (!_excutingQueue.empty()) {
            std::shared_ptr<R> req = std::move(_excutingQueue.front());
            _excutingQueue.pop_front();
            if (req && !req->IsDone() && !req->IsCancel())
                return req;
        }
        return nullptr;
    }

    // A task of another type than T cannot be executed: it is marked done and skipped.
    void Run(const std::shared_ptr<Task>& task, bool async) {
        auto typed = std::dynamic_pointer_cast<T>(task);
        if (!typed) {
            task->SetIsDone(true);
            return;
        }
        if (async) {
            this->ExcuteTaskAsync(std::move(typed));
        } else {
            this->ExcuteTask(std::move(typed));
        }
    }

    std::deque<std::shared_ptr<R>> _excutingQueue;
    TaskExcutor _excutor;
    TaskExcutor _asyncExcutor;
    RequestExcuted _onExcuted;
};

// Runs every task of a request synchronously, one request per frame.
template <class R, class T>
class ExcutingQueue : public AbsExcutingQueue<R, T> {
public:
    Engine::Coroutine Excute() override {
        while (auto req = this->NextLiveRequest()) {
            for (const auto& task : *req)
                this->Run(task, false);
            this->OnRequestExcuted(req);
            co_await Engine::NextFrame{};
        }
    }
};

// Starts every task of a request at once and waits until the request is done or
// cancelled before the next one.
template <class R, class T>
class AsyncExcutingQueue : public AbsExcutingQueue<R, T> {
public:
    Engine::Coroutine Excute() override {
        while (auto req = this->NextLiveRequest()) {
            for (const auto& task : *req)
                this->Run(task, true);
            co_await std::make_shared<RequestAsync>(req);
            this->OnRequestExcuted(req);
        }
    }
};

// Starts the tasks of a request one after another, each when the one before is
// done; a cancelled request stops the walk.
template <class R, class T>
class AsyncExcutingQueueSeq : public AbsExcutingQueue<R, T> {
public:
    Engine::Coroutine Excute() override {
        while (auto req = this->NextLiveRequest()) {
            for (const auto& task : *req) {
                this->Run(task, true);
                co_await std::make_shared<TaskAsync>(task);
                if (req->IsCancel())
                    break;
            }
            this->OnRequestExcuted(req);
        }
    }
};

}  // namespace Vorn::Framework
