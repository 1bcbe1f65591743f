/*
 * Runs callbacks once the unscaled frame clock reaches their due time. Timers::Create registers an
 * idle timer, Timer::Start sets its due time, and Timers::Update walks the registry and lets each
 * timer check itself. Callbacks may create or destroy timers during that walk, which is why
 * removal then only empties the entry.
 */
#include "core/Timers.h"

#include <algorithm>
#include <utility>

#include "engine/Time.h"

namespace Vorn {

Timer::Timer(Timers::Callback cb, bool loop, Timers::CallbackWithTime cbt, bool releaseAfterStop)
    : m_releaseWhenStop(releaseAfterStop),
      m_loop(loop),
      m_funcCallback(std::move(cb)),
      m_funcCallbackWithTime(std::move(cbt)) {}

double Timer::Now() {
    return Engine::Time::unscaledTimeAsDouble();
}

void Timer::Start(float triggleTime) {
    m_TriggleTime = triggleTime;
    m_timeInterval = triggleTime;
    m_time = Now() + triggleTime;
}

// Start does not restore the two cleared flags, so a stopped timer that is started again fires
// once and stays registered.
void Timer::Stop() {
    m_time = Idle;
    m_releaseWhenStop = false;
    m_loop = false;
}

bool Timer::Update() {
    double now = Now();
    if (now < m_time) {
        if (m_funcCallbackWithTime) {
            // The value is negative and rises towards zero: due at 10, a frame at 9.25 passes
            // -0.75.
            m_funcCallbackWithTime(static_cast<float>(now - m_time));
        }
        return false;
    }
    // Re-armed from now, not from the missed due time: a late frame is not made up.
    m_time = m_loop ? now + m_TriggleTime : Idle;
    if (!m_funcCallback) {
        return false;
    }
    // The next due time is set before this call so that a Start or Stop made inside the callback
    // keeps its effect; the release flag is read afterwards for the same reason.
    m_funcCallback();
    return m_releaseWhenStop;
}

std::shared_ptr<Timer> Timers::Create(Callback cb, bool loop, CallbackWithTime cbt,
                                      bool releaseAfterStop) {
    auto timer = std::make_shared<Timer>(std::move(cb), loop, std::move(cbt), releaseAfterStop);
    m_Timers.push_back(timer);
    return timer;
}

void Timers::Destory(const std::shared_ptr<Timer>& timer) {
    if (!timer) {
        return;
    }
    auto it = std::find(m_Timers.begin(), m_Timers.end(), timer);
    if (it == m_Timers.end()) {
        return;
    }
    if (_walkDepth > 0) {
        it->reset();
    } else {
        m_Timers.erase(it);
    }
}

void Timers::Update() {
    struct WalkGuard {
        Timers& owner;
        explicit WalkGuard(Timers& timers) : owner(timers) { ++owner._walkDepth; }
        // Being a destructor, this also purges when a callback throws; the depth count leaves the
        // purge to the outer walk if a callback calls Update again.
        ~WalkGuard() {
            if (--owner._walkDepth == 0) {
                owner.Purge();
            }
        }
    } guard(*this);

    // std::list keeps iterators valid across appends, so timers created by a
    // callback are reached later in this same walk.
    for (auto it = m_Timers.begin(); it != m_Timers.end(); ++it) {
        if (!*it) {
            continue;
        }
        std::shared_ptr<Timer> timer = *it;  // kept alive through its callbacks
        if (timer->Update()) {
            it->reset();
        }
    }
}

std::size_t Timers::Count() const {
    // Entries emptied during a walk are still in the list and must not be counted.
    return static_cast<std::size_t>(std::count_if(
        m_Timers.begin(), m_Timers.end(), [](const auto& timer) { return timer != nullptr; }));
}

void Timers::Purge() {
    m_Timers.remove(nullptr);
}

}  // namespace Vorn
