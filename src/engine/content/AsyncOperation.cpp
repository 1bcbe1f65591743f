/*
 * Reports an operation's progress, keeps its completion handlers and passes it to ContentLoader,
 * either to be queued or to be completed at once.
 */
#include "engine/content/AsyncOperation.h"

#include "engine/Player.h"
#include "engine/content/ContentLoader.h"

namespace Engine {

float AsyncOperation::progress() const {
    switch (_state.load()) {
        case State::Idle:
        case State::Queued:
        case State::Working:
            return 0.0f;
        case State::Worked:
        case State::Integrating:
            return 0.9f;
        case State::Done:
            return 1.0f;
    }
    return 0.0f;
}

void AsyncOperation::AddCompleted(CompletedHandler handler) {
    if (!handler)
        return;
    // A handler added after completion runs here under Player::Guard and is not stored.
    if (isDone()) {
        Player::Guard([&] { handler(*this); });
        return;
    }
    _completed.push_back(std::move(handler));
}

void AsyncOperation::Start(bool hasWork) {
    // shared_from_this needs a shared_ptr that already owns the operation, so a constructor cannot
    // call Start.
    ContentLoader::Submit(shared_from_this(), hasWork);
}

void AsyncOperation::CompleteNow() const {
    ContentLoader::Complete(const_cast<AsyncOperation&>(*this));
}

}  // namespace Engine
