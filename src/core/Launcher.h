#pragma once

#include <exception>
#include <memory>
#include <type_traits>

#include "base/Delegate.h"
#include "core/IAsyncOperator.h"
#include "core/VornCore.h"
#include "core/WaitForTrigger.h"
#include "engine/Coroutine.h"

namespace Vorn {

// ILauncher<> marks a start-up step; ILauncher<T> is a step whose owner can hook
// its ready, start, complete and exception notifications (T: its operator type).
template <class T = void>
class ILauncher;

template <>
class ILauncher<void> {
public:
    virtual ~ILauncher() = default;
};

template <class T>
class ILauncher : public virtual ILauncher<void> {
public:
    virtual void SetOnReady(Delegate<void(std::shared_ptr<WaitForTrigger>)> onReady) = 0;
    virtual void SetOnStart(Delegate<void(std::shared_ptr<T>)> onStart) = 0;
    virtual void SetOnComplete(Delegate<void(std::shared_ptr<WaitForTrigger>)> onComplete) = 0;
    virtual void SetOnException(Delegate<void(std::exception_ptr)> onException) = 0;
};

// Launcher<> is what the chain runs; Launcher<T> is the base of a concrete step.
template <class T = void>
class Launcher;

template <>
class Launcher<void> : public virtual ILauncher<void> {
public:
    virtual Engine::Coroutine Execute() = 0;
    // The exception that ended the step's work in its last run, or null.
    std::exception_ptr Failure() const { return _Failure; }

protected:
    std::exception_ptr _Failure;
};

// A start-up step in four moves: ready (the owner may hold it), start (the owner
// gets the operator, made only when asked for), the step's own work, complete
// (the owner may hold it again). Work that ends by an exception fails the step:
// the exception is kept as its Failure and handed to the owner's exception
// handler, and nothing reports complete. Main thread only.
template <class T>
class Launcher : public Launcher<void>, public ILauncher<T> {
    static_assert(std::is_base_of_v<IAsyncOperator, T>);

public:
    Engine::Coroutine Execute() override {
        auto ready = _Ready();
        co_await ready;
        _Failure = nullptr;
        if (_OnStart)
            _OnStart(CreateAsyncOperation());
        IsComplete = true;
        auto work = VornCore::Instance()->StartTask(OnExecute());
        co_await work;
        if (auto failure = work.Error()) {
            IsComplete = false;
            _Failure = failure;
            if (_OnException)
                _OnException(failure);
            co_return;
        }
        if (!IsComplete)
            co_return;
        auto complete = _Complete();
        co_await complete;
    }

    void SetOnReady(Delegate<void(std::shared_ptr<WaitForTrigger>)> onReady) override {
        _OnReady = onReady;
    }
    void SetOnStart(Delegate<void(std::shared_ptr<T>)> onStart) override { _OnStart = onStart; }
    void SetOnComplete(Delegate<void(std::shared_ptr<WaitForTrigger>)> onComplete) override {
        _OnComplete = onComplete;
    }
    void SetOnException(Delegate<void(std::exception_ptr)> onException) override {
        _OnException = onException;
    }

protected:
    // The step's own work.
    virtual Engine::Coroutine OnExecute() = 0;
    // The operator handed to the start notification.
    virtual std::shared_ptr<T> CreateAsyncOperation() = 0;

    // Hands a failure to the owner's handler, or raises it inside the step's task.
    void ProcessException(std::exception_ptr e) {
        if (_OnException) {
            _OnException(e);
            return;
        }
        std::rethrow_exception(e);
    }

    std::shared_ptr<WaitForTrigger> _Ready() { return Notify(_OnReady); }
    std::shared_ptr<WaitForTrigger> _Complete() { return Notify(_OnComplete); }

    // Whether the step reached its end normally; the step's work may clear it.
    bool IsComplete = false;

private:
    static std::shared_ptr<WaitForTrigger> Notify(
        const Delegate<void(std::shared_ptr<WaitForTrigger>)>& handler) {
        auto trigger = std::make_shared<WaitForTrigger>();
        if (handler) {
            handler(trigger);
        } else {
            trigger->Trigger();
        }
        return trigger;
    }

    Delegate<void(std::shared_ptr<WaitForTrigger>)> _OnReady;
    Delegate<void(std::shared_ptr<T>)> _OnStart;
    Delegate<void(std::shared_ptr<WaitForTrigger>)> _OnComplete;
    Delegate<void(std::exception_ptr)> _OnException;
};

}  // namespace Vorn
