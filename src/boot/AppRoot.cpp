/*
 * Keeps itself and its scene object alive across scene loads, and pumps finished tasks before
 * timers each frame.
 */
#include "boot/AppRoot.h"

#include "core/AsyncManager.h"
#include "core/Timers.h"

void AppRoot::Awake() {
    _Instance = std::static_pointer_cast<AppRoot>(shared_from_this());
    Engine::Object::DontDestroyOnLoad(sceneObject());
    m_FrameNumber = 0;
}

void AppRoot::Update() {
    ++m_FrameNumber;
    Vorn::AsyncManager::Instance().Update();
    Vorn::Timers::Instance().Update();
}
