#pragma once

#include <cstdint>

namespace Vorn {

enum class AsyncState : std::int32_t { Before = 0, Doing = 1, After = 2, Done = 3 };

// A task in three phases: preparation and finishing on the main thread, work on
// a pool thread. Each phase returns the state the task wants next.
class IAsyncTask {
public:
    virtual ~IAsyncTask() = default;
    virtual AsyncState BeforeAsyncTask() = 0;
    virtual AsyncState DoAsyncTask() = 0;
    virtual AsyncState AfterAsyncTask() = 0;
};

}  // namespace Vorn
