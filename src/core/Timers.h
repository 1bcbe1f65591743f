#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <list>
#include <memory>

#include "core/Singleton.h"

// Timers examined once per frame by the application root, on the monotonic
// frame clock (the player's unscaled time, in double seconds): a server time
// sync, a device clock change or a time scale of 0 never moves them. Main
// thread only.
namespace Vorn {

class Timer;

class Timers : public Singleton<Timers> {
public:
    using Callback = std::function<void()>;
    using CallbackWithTime = std::function<void(float timeValue)>;

    // A new idle timer, appended to the registry (examined from the next walk on,
    // or later in the walk that is running).
    std::shared_ptr<Timer> Create(Callback cb, bool loop, CallbackWithTime cbt,
                                  bool releaseAfterStop);
    // Takes the timer out of the registry; a timer the running walk has not
    // reached yet is then not examined.
    void Destory(const std::shared_ptr<Timer>& timer);
    // Examines every timer once, in creation order.
    void Update();
    // Timers in the registry.
    std::size_t Count() const;

private:
    // Entries removed during a walk are emptied and erased when the outermost
    // walk ends, so no walk ever steps from an erased node.
    void Purge();

    std::list<std::shared_ptr<Timer>> m_Timers;
    int _walkDepth = 0;
};

// One timer: idle (fire time = the largest float) until started, then pending
// until the clock reaches the fire time.
class Timer {
public:
    static constexpr double Idle = std::numeric_limits<float>::max();
    // The clock every timer reads: seconds of unscaled frame time.
    static double Now();

    Timer(Timers::Callback cb, bool loop, Timers::CallbackWithTime cbt, bool releaseAfterStop);

    void Start(float triggleTime);
    // Idle again, and neither looping nor released after firing.
    void Stop();
    // One check; true asks the registry to remove the timer.
    bool Update();

    double FireTime() const { return m_time; }
    bool IsIdle() const { return m_time == Idle; }

private:
    double m_time = Idle;
    float m_timeInterval = 0;
    bool m_releaseWhenStop;
    bool m_loop;
    float m_TriggleTime = 0;
    Timers::Callback m_funcCallback;
    Timers::CallbackWithTime m_funcCallbackWithTime;
};

}  // namespace Vorn
