#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/Delegate.h"

namespace Vorn::Framework {

class Request;

// One unit of work of a request, found by its tag. IsDone may be read from
// any thread; the rest belongs to the main thread.
class Task {
public:
    virtual ~Task() = default;

    virtual bool IsDone() const { return _isDone.load(); }
    virtual void SetIsDone(bool done) { _isDone.store(done); }

    std::string Tag;
    // The request the task was added to (null before).
    std::shared_ptr<Framework::Request> Request() const { return _request.lock(); }

protected:
    std::atomic<bool> _isDone{false};

private:
    friend class Framework::Request;
    std::weak_ptr<Framework::Request> _request;
};

// An ordered set of tasks with a tag index, a cancel flag and a hook for when
// it has been executed. Tasks are added on the main thread; IsCancel may be set
// and read from any thread.
class Request : public std::enable_shared_from_this<Request> {
public:
    using OnAllExcuted = Delegate<void(std::shared_ptr<Framework::Request>)>;

    virtual ~Request() = default;

    // At least as many tasks done as there are tasks: a request without tasks is done.
    bool IsDone() const;
    // A tag already present writes "Same Tag already exist: " + tag and then finds the new task.
    void AddTask(const std::shared_ptr<Task>& task);
    std::shared_ptr<Task> GetTaskByTag(const std::string& tag) const;
    void Cancle() { _isCancel.store(true); }
    bool IsCancel() const { return _isCancel.load(); }
    std::int32_t TaskCount() const { return static_cast<std::int32_t>(_tasks.size()); }
    std::int32_t ExcutedCount() const;
    // The tasks in order of addition (GetEnumerator).
    const std::vector<std::shared_ptr<Task>>& GetEnumerator() const { return _tasks; }
    auto begin() const { return _tasks.begin(); }
    auto end() const { return _tasks.end(); }
    void CallAllExcuted();
    void Clear();

    OnAllExcuted onAllExcuted;

protected:
    std::vector<std::shared_ptr<Task>> _tasks;
    std::map<std::string, std::int32_t> _tagIndexTable;

private:
    std::atomic<bool> _isCancel{false};
};

}  // namespace Vorn::Framework
