/*
 * Drives a behaviour's life through Activate(), Deactivate() and OnDestroyObject(), calling the
 * virtual moments through Player::Guard. _awoken and _enableCalled record what has run, so Awake
 * comes once and OnEnable and OnDisable alternate.
 */
#include "engine/Behaviour.h"

#include "base/Exceptions.h"
#include "engine/Player.h"
#include "engine/SceneObject.h"

namespace Engine {

void Behaviour::SetEnabled(bool enabled) {
    if (_enabled == enabled)
        return;
    _enabled = enabled;
    if (enabled) {
        Activate();
    } else if (_enableCalled) {
        // Disabling leaves hosted coroutines alone; Deactivate() is what stops them.
        _enableCalled = false;
        Player::Guard([this] { OnDisable(); });
    }
}

bool Behaviour::isActiveAndEnabled() const {
    const SceneObject* owner = ownerIfAlive();
    return _enabled && owner && owner->activeInHierarchy() && !IsDestroyed();
}

CoroutineHandle Behaviour::StartCoroutine(Coroutine routine) {
    Player* player = Player::Current();
    if (!player)
        throw Vorn::InvalidOperationException("Tasks need a running player.");
    return player->StartCoroutine(std::static_pointer_cast<Behaviour>(shared_from_this()),
                                  std::move(routine));
}

void Behaviour::StopAllCoroutines() {
    if (Player* player = Player::Current())
        player->StopCoroutines(this);
}

void Behaviour::Activate() {
    auto owner = sceneObject();
    // _enabled is not tested here, so a disabled behaviour on an active object still gets Awake.
    if (IsDestroyed() || !owner || !owner->activeInHierarchy())
        return;
    if (!_awoken) {
        // Set before the call, so that an Awake which toggles the enabled state and re-enters
        // Activate() does not run twice.
        _awoken = true;
        Player::Guard([this] { Awake(); });
    }
    // Awake may have disabled or destroyed it.
    if (_enabled && !_enableCalled && !IsDestroyed() && owner->activeInHierarchy()) {
        _enableCalled = true;
        Player::Guard([this] { OnEnable(); });
    }
}

void Behaviour::Deactivate() {
    if (_enableCalled) {
        _enableCalled = false;
        Player::Guard([this] { OnDisable(); });
    }
    StopAllCoroutines();
}

void Behaviour::OnDestroyObject() {
    Deactivate();
    // A behaviour whose Awake has not run gets no OnDestroy.
    if (_awoken)
        Player::Guard([this] { OnDestroy(); });
    Component::OnDestroyObject();
}

}  // namespace Engine
