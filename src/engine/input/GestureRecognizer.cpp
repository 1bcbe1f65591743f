/*
 * Keeps the touches a gesture recogniser follows and the state it reports, and calls the subclass
 * hooks OnTouchBegan, OnTouchMoved and OnTouchEnded around changes to that list. A touch must be
 * accepted by TouchesBegan first; moves and ends of other fingers are ignored. The hooks answer
 * through SetState, which informs the callback, while lifting the last finger returns the
 * recogniser to Possible. Pairs allowed to run together are held as weak pointers on both sides,
 * so neither keeps the other alive.
 */
#include "engine/input/GestureRecognizer.h"

#include <algorithm>

namespace Engine::Input {

const char* ToString(GestureRecognizerState state) {
    switch (state) {
        case GestureRecognizerState::Possible:
            return "Possible";
        case GestureRecognizerState::Began:
            return "Began";
        case GestureRecognizerState::Executing:
            return "Executing";
        case GestureRecognizerState::Ended:
            return "Ended";
        case GestureRecognizerState::Cancelled:
            return "Cancelled";
        case GestureRecognizerState::Failed:
            return "Failed";
    }
    // Reached only by a value outside the enumerators, for example one cast from an integer.
    return "Possible";
}

Vector2 GestureRecognizer::FocusPosition() const {
    // Guards the division below. With touches at (0, 0) and (10, 20) the result is (5, 10).
    if (_touches.empty())
        return {};
    Vector2 sum;
    for (const Touch& touch : _touches)
        sum += touch.position;
    return sum / static_cast<float>(_touches.size());
}

bool GestureRecognizer::IsExecuting() const {
    return _state == GestureRecognizerState::Began || _state == GestureRecognizerState::Executing;
}

void GestureRecognizer::AllowSimultaneousExecution(
    const std::shared_ptr<GestureRecognizer>& other) {
    // CanExecuteWith doubles as the duplicate check, so allowing the same pair twice adds no
    // second entry.
    if (!other || other.get() == this || CanExecuteWith(*other))
        return;
    _simultaneous.push_back(other);
    other->_simultaneous.push_back(weak_from_this());
}

void GestureRecognizer::DisallowSimultaneousExecution(
    const std::shared_ptr<GestureRecognizer>& other) {
    if (!other)
        return;
    auto forget = [](std::vector<std::weak_ptr<GestureRecognizer>>& list,
                     const GestureRecognizer* gone) {
        // Expired entries are dropped along with the one asked for, so both lists shrink past
        // recognisers that no longer exist.
        std::erase_if(list, [gone](const auto& weak) {
            auto locked = weak.lock();
            return !locked || locked.get() == gone;
        });
    };
    forget(_simultaneous, other.get());
    forget(other->_simultaneous, this);
}

bool GestureRecognizer::CanExecuteWith(const GestureRecognizer& other) const {
    if (&other == this)
        return true;
    // An expired entry locks to null, which never equals the address of a live recogniser.
    return std::any_of(_simultaneous.begin(), _simultaneous.end(),
                       [&other](const auto& weak) { return weak.lock().get() == &other; });
}

void GestureRecognizer::TouchesBegan(const Touch& touch) {
    // A disabled recogniser takes no new fingers but still follows those it already has.
    if (!_enabled || static_cast<int>(_touches.size()) >= _maximumTouches)
        return;
    _touches.push_back(touch);
    OnTouchBegan(touch);
}

void GestureRecognizer::TouchesMoved(const Touch& touch) {
    TouchesMoved(std::vector<Touch>{touch});
}

void GestureRecognizer::TouchesMoved(const std::vector<Touch>& touches) {
    const Touch* first = nullptr;
    for (const Touch& touch : touches) {
        auto it = std::find_if(_touches.begin(), _touches.end(),
                               [&](const Touch& t) { return t.fingerId == touch.fingerId; });
        if (it == _touches.end())
            continue;
        *it = touch;
        // All stored positions are updated before the one hook call, so two fingers moving in a
        // frame are judged together, not with one of them still at its old place.
        if (!first)
            first = &touch;
    }
    if (first)
        OnTouchMoved(*first);
}

void GestureRecognizer::TouchesEnded(const Touch& touch) {
    auto it = std::find_if(_touches.begin(), _touches.end(),
                           [&](const Touch& t) { return t.fingerId == touch.fingerId; });
    if (it == _touches.end())
        return;
    *it = touch;
    // The finger is still in the list here, with its final position, so the hook can tell the last
    // finger by a size of 1.
    OnTouchEnded(touch);
    _touches.erase(std::find_if(_touches.begin(), _touches.end(),
                                [&](const Touch& t) { return t.fingerId == touch.fingerId; }));
    if (_touches.empty() && _state != GestureRecognizerState::Possible)
        Reset();
}

void GestureRecognizer::Reset() {
    _touches.clear();
    // Written directly, not through SetState, so the return to Possible is not reported.
    _state = GestureRecognizerState::Possible;
}

void GestureRecognizer::SetState(GestureRecognizerState state) {
    _state = state;
    // The state is already set when the callback reads it. shared_from_this needs the recogniser
    // to be owned by a shared_ptr.
    if (_stateUpdated)
        _stateUpdated(shared_from_this());
}

}  // namespace Engine::Input
