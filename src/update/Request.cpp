/*
 * Keeps tasks in order of addition beside a map from tag to position, and derives completion by
 * asking the tasks afresh on each call.
 */
#include "update/Request.h"

#include "engine/Debug.h"

namespace Vorn::Framework {

bool Request::IsDone() const {
    return ExcutedCount() >= TaskCount();
}

void Request::AddTask(const std::shared_ptr<Task>& task) {
    _tasks.push_back(task);
    // Weak, because the request already owns the task and a strong link back would keep both
    // alive. It stays empty unless a shared_ptr owns the request.
    task->_request = weak_from_this();
    if (_tagIndexTable.contains(task->Tag))
        Engine::Debug::LogError("Same Tag already exist: " + task->Tag);
    _tagIndexTable[task->Tag] = static_cast<std::int32_t>(_tasks.size() - 1);
}

std::shared_ptr<Task> Request::GetTaskByTag(const std::string& tag) const {
    auto it = _tagIndexTable.find(tag);
    if (it == _tagIndexTable.end())
        return nullptr;
    return _tasks[static_cast<std::size_t>(it->second)];
}

std::int32_t Request::ExcutedCount() const {
    std::int32_t count = 0;
    for (const auto& task : _tasks) {
        if (task->IsDone())
            ++count;
    }
    return count;
}

void Request::CallAllExcuted() {
    if (onAllExcuted)
        onAllExcuted(shared_from_this());
}

void Request::Clear() {
    // Both go together, since the tag table holds positions in this vector.
    _tasks.clear();
    _tagIndexTable.clear();
}

}  // namespace Vorn::Framework
