/*
 * Runs the game loop and holds what lives in it: scenes, scene objects, coroutines and delayed
 * destroys. Run paces the frames and calls Step, which advances the clock and then calls systems
 * and behaviours in a fixed order. AddBehaviour files each behaviour into weak lists by the
 * moments it wants, and ForEachActiveBehaviour walks those lists, guarding each call so that one
 * script's exception does not end the frame. Destroys asked for during a frame wait for DestroyDue
 * at its end.
 */
#include "engine/Player.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "base/Exceptions.h"
#include "engine/Application.h"
#include "engine/Behaviour.h"
#include "engine/Debug.h"
#include "engine/EngineStart.h"
#include "engine/GUI.h"
#include "engine/IPlayerSystem.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"

namespace Engine {

namespace {

Player* current = nullptr;

// Shared by successive players: systems can be added before one exists and stay installed after it
// ends.
std::vector<std::shared_ptr<IPlayerSystem>>& Systems() {
    static std::vector<std::shared_ptr<IPlayerSystem>> systems;
    return systems;
}

// By index: a system may add another while it runs.
template <class F>
void ForEachSystem(F&& call) {
    auto& systems = Systems();
    for (std::size_t i = 0; i < systems.size(); ++i)
        call(*systems[i]);
}

}  // namespace

Player::Player() {
    if (current)
        throw Vorn::InvalidOperationException("Only one player can run at a time.");
    // Runs before current is set, so an exception here leaves no player registered.
    EngineStart::Run();
    current = this;
    Time::Reset();
    // Kept out of _scenes, so a non-additive LoadScene does not unload it.
    _dontDestroyScene = std::make_shared<Scene>("DontDestroyOnLoad", -1);
    _activeScene = std::make_shared<Scene>("Main", _nextSceneHandle++);
    _scenes.push_back(_activeScene);
}

Player::~Player() {
    ForEachSystem([](IPlayerSystem& system) { system.Shutdown(); });
    // Roots first, newest first: children go with their roots.
    while (!_objects.empty()) {
        std::shared_ptr<SceneObject> object = _objects.back();
        while (auto parent = object->transform()->parent())
            object = parent->sceneObject();
        Object::DestroyImmediate(object);
    }
    for (auto& state : _coroutines)
        state->Stop();
    _coroutines.clear();
    for (auto& scene : _scenes)
        scene->_loaded = false;
    // Cleared only after the objects are gone, so Current still returns this player while they are
    // being destroyed.
    current = nullptr;
    Time::Reset();
}

Player* Player::Current() {
    return current;
}

void Player::AddSystem(std::shared_ptr<IPlayerSystem> system) {
    if (!system)
        throw Vorn::ArgumentNullException("system");
    Systems().push_back(std::move(system));
}

void Player::RemoveSystem(const IPlayerSystem& system) {
    auto& systems = Systems();
    std::erase_if(systems, [&](const auto& s) { return s.get() == &system; });
}

void Player::Guard(const std::function<void()>& moment) {
    try {
        moment();
    } catch (const std::exception& e) {
        Debug::LogUncaughtException(e);
    }
}

void Player::Step(float deltaTime) {
    if (deltaTime < 0)
        throw Vorn::ArgumentOutOfRangeException("deltaTime");
    Time::_frameCount++;
    Time::_unscaledDeltaTime = deltaTime;
    // Only the scaled clock follows _timeScale; at a scale of 0, _time stands still while
    // _unscaledTime goes on.
    Time::_deltaTime = deltaTime * Time::_timeScale;
    Time::_unscaledTime += deltaTime;
    Time::_time += Time::_deltaTime;
    ForEachSystem([](IPlayerSystem& system) { system.BeginFrame(); });

    Time::_inFixedStep = true;
    // Catches fixed time up with game time in whole steps. With a step of 0.02 and _time moving
    // from 0 to 0.05, two steps run, to 0.02 and 0.04, and the remaining 0.01 carries over. The
    // small tolerance lets a step run when rounding leaves _time just short of it.
    while (Time::_fixedTime + Time::_fixedDeltaTime <= Time::_time + 1e-7) {
        Time::_fixedTime += Time::_fixedDeltaTime;
        ForEachActiveBehaviour(_fixedUpdaters, [](Behaviour& b) { b.FixedUpdate(); });
    }
    Time::_inFixedStep = false;

    ForEachActiveBehaviour(_unstarted, [](Behaviour& b) {
        if (!b._started) {
            // Set before the call, so a Start that throws is logged and not tried again. Inactive
            // behaviours stay in _unstarted until they become active.
            b._started = true;
            b.Start();
        }
    });
    ForEachActiveBehaviour(_updaters, [](Behaviour& b) {
        if (b._started)
            b.Update();
    });
    ResumeCoroutines();
    // A behaviour added during Update is already in _lateUpdaters when this walk begins; the
    // _started check holds it back until its Start has run in a later frame.
    ForEachActiveBehaviour(_lateUpdaters, [](Behaviour& b) {
        if (b._started)
            b.LateUpdate();
    });
    ForEachSystem([](IPlayerSystem& system) { system.Render(); });
    GUI::BeginPass();
    ForEachActiveBehaviour(_guiDrawers, [](Behaviour& b) { b.OnGUI(); });
    GUI::EndPass();
    // Guarded one by one, so a system that throws std::exception is logged while the others, and
    // DestroyDue, still run.
    ForEachSystem([](IPlayerSystem& system) { Guard([&] { system.EndFrame(); }); });
    DestroyDue();
}

// A negative maxFrames means no limit. The result is the number of frames stepped, including one
// after which afterFrame returned false.
int Player::Run(int maxFrames, const std::function<bool()>& afterFrame) {
    using Clock = std::chrono::steady_clock;
    int frames = 0;
    auto last = Clock::now();
    while (!_quitRequested && (maxFrames < 0 || frames < maxFrames)) {
        int fps = Application::targetFrameRate();
        if (fps > 0) {
            // Measured from the start of the previous frame: at 50 fps the next is due 20 ms after
            // it. If that frame overran, the due time has passed and there is no sleep.
            auto due = last + std::chrono::duration_cast<Clock::duration>(
                                  std::chrono::duration<double>(1.0 / fps));
            std::this_thread::sleep_until(due);
        }
        auto now = Clock::now();
        // A long stall (a debugger, a suspended process) counts as one third of a second.
        float dt = std::min(std::chrono::duration<float>(now - last).count(), 1.0f / 3.0f);
        // Takes the real time, not the capped dt, so what a stall lost is dropped instead of being
        // made up later.
        last = now;
        Step(dt);
        ++frames;
        if (afterFrame && !afterFrame())
            break;
    }
    if (_quitRequested)
        Quit();
    return frames;
}

void Player::Pause(bool paused) {
    ForEachActiveBehaviour(_behaviours, [paused](Behaviour& b) { b.OnApplicationPause(paused); });
}

void Player::Focus(bool focused) {
    ForEachActiveBehaviour(_behaviours, [focused](Behaviour& b) { b.OnApplicationFocus(focused); });
}

void Player::Quit() {
    if (_hasQuit)
        return;
    // Set before the walk, so a Quit called from OnApplicationQuit returns at once.
    _hasQuit = true;
    _quitRequested = true;
    ForEachActiveBehaviour(_behaviours, [](Behaviour& b) { b.OnApplicationQuit(); });
}

std::shared_ptr<Scene> Player::LoadScene(const std::string& name, bool additive) {
    if (!additive) {
        // A copy, because UnloadScene erases from _scenes during the loop.
        auto loaded = _scenes;
        for (auto& scene : loaded)
            UnloadScene(scene);
    }
    auto scene = std::make_shared<Scene>(name, _nextSceneHandle++);
    _scenes.push_back(scene);
    if (!additive || !_activeScene)
        _activeScene = scene;
    return scene;
}

void Player::SetActiveScene(const std::shared_ptr<Scene>& scene) {
    if (!scene || !scene->isLoaded() || scene == _dontDestroyScene) {
        throw Vorn::ArgumentException("The scene is not loaded.", "scene");
    }
    _activeScene = scene;
}

void Player::UnloadScene(const std::shared_ptr<Scene>& scene) {
    if (!scene || scene == _dontDestroyScene)
        return;
    for (auto& root : scene->GetRootGameObjects())
        Object::DestroyImmediate(root);
    scene->_loaded = false;
    _scenes.erase(std::remove(_scenes.begin(), _scenes.end(), scene), _scenes.end());
    // Falls back to the scene loaded longest ago. A non-additive LoadScene therefore passes
    // through a moment with no active scene.
    if (_activeScene == scene)
        _activeScene = _scenes.empty() ? nullptr : _scenes.front();
}

CoroutineHandle Player::StartCoroutine(const std::shared_ptr<Behaviour>& host, Coroutine routine) {
    if (Object::IsNull(host))
        throw Vorn::ArgumentNullException("host");
    auto state = std::make_shared<CoroutineState>();
    state->handle = routine.Release();
    state->handle.promise().state = state.get();
    state->host = host;
    // Listed before its first run, so StopCoroutines can find it even when called from inside the
    // routine.
    _coroutines.push_back(state);
    Resume(state);
    return CoroutineHandle(state);
}

void Player::StopCoroutines(const Behaviour* host) {
    for (auto& state : _coroutines) {
        if (state->host.lock().get() == host)
            state->Stop();
    }
}

std::size_t Player::runningCoroutineCount() const {
    return static_cast<std::size_t>(std::count_if(_coroutines.begin(), _coroutines.end(),
                                                  [](const auto& s) { return !s->done; }));
}

void Player::Resume(const std::shared_ptr<CoroutineState>& state) {
    // Keeps a coroutine started during Update from being resumed again by ResumeCoroutines in the
    // same frame.
    state->lastRunFrame = Time::frameCount();
    state->running = true;
    state->handle.resume();
    state->running = false;
    auto& promise = state->handle.promise();
    if (state->handle.done()) {
        // The promise lives in the coroutine frame, so the error must be copied out before destroy
        // frees it.
        std::exception_ptr error = promise.error;
        state->error = error;
        state->done = true;
        state->handle.destroy();
        state->handle = {};
        if (error)
            Debug::LogUncaughtException(error);
    } else if (state->stopRequested) {
        // A stop requested while the coroutine ran is carried out now that it is suspended; a
        // coroutine frame must not be destroyed while executing.
        state->Stop();
    }
}

void Player::ResumeCoroutines() {
    // Tasks started during this walk were run by their start; they wait for the next frame.
    for (std::size_t i = 0; i < _coroutines.size(); ++i) {
        // Copied because a resumed routine may start another, and the growing vector would
        // invalidate a reference.
        std::shared_ptr<CoroutineState> state = _coroutines[i];
        if (state->done)
            continue;
        auto host = state->host.lock();
        // Checks the scene object, not the behaviour's enabled state. Deactivating the object
        // stops the coroutine rather than pausing it.
        if (Object::IsNull(host) || !host->sceneObject() ||
            !host->sceneObject()->activeInHierarchy()) {
            state->Stop();
            continue;
        }
        if (state->lastRunFrame >= Time::frameCount())
            continue;
        // An empty keepWaiting means the routine resumes on the next frame.
        auto& keepWaiting = state->handle.promise().keepWaiting;
        if (keepWaiting && keepWaiting())
            continue;
        Resume(state);
    }
    std::erase_if(_coroutines, [](const auto& s) { return s->done; });
}

void Player::ForEachActiveBehaviour(BehaviourList& list,
                                    const std::function<void(Behaviour&)>& moment) {
    // Behaviours added during the walk get their moments from the next frame on.
    std::size_t count = list.size();
    // Counts nested walks, so an inner one cannot erase entries and shift the indices an outer one
    // is using.
    ++_walkDepth;
    for (std::size_t i = 0; i < count && i < list.size(); ++i) {
        auto behaviour = list[i].lock();
        if (!behaviour || !behaviour->isActiveAndEnabled())
            continue;
        Guard([&] { moment(*behaviour); });
    }
    // A moment may run another walk (a quit asked for inside Update); only the
    // outermost one compacts the lists. Started behaviours leave the start list.
    if (--_walkDepth > 0)
        return;
    bool starts = &list == &_unstarted;
    std::erase_if(list, [starts](const auto& weak) {
        auto b = weak.lock();
        return !b || b->IsDestroyed() || (starts && b->_started);
    });
}

void Player::AddObject(const std::shared_ptr<SceneObject>& object) {
    _objects.push_back(object);
    // New objects join whichever scene is active at this moment.
    object->_scene = _activeScene;
}

void Player::RemoveObject(const SceneObject* object) {
    // From the back: a destroyed tree goes newest object first, so each is found at once.
    auto it = std::find_if(_objects.rbegin(), _objects.rend(),
                           [object](const auto& o) { return o.get() == object; });
    // A reverse iterator's base is one past its element: in [a, b, c], finding b gives a base at
    // c, so next steps back to b for the erase.
    if (it != _objects.rend())
        _objects.erase(std::next(it).base());
}

void Player::AddBehaviour(const std::shared_ptr<Behaviour>& behaviour) {
    // The whole list is walked only for the application moments: it drops its
    // gone behaviours whenever it has doubled, outside any walk.
    if (_walkDepth == 0 && _behaviours.size() >= 2 * _behavioursKept + 64) {
        std::erase_if(_behaviours, [](const auto& weak) {
            auto b = weak.lock();
            return !b || b->IsDestroyed();
        });
        _behavioursKept = _behaviours.size();
    }
    _behaviours.push_back(behaviour);
    _unstarted.push_back(behaviour);
    // Read once, here, so _moments must be settled before the behaviour is added.
    std::uint8_t moments = behaviour->_moments;
    if (moments & Behaviour::FIXED_UPDATE)
        _fixedUpdaters.push_back(behaviour);
    if (moments & Behaviour::UPDATE)
        _updaters.push_back(behaviour);
    if (moments & Behaviour::LATE_UPDATE)
        _lateUpdaters.push_back(behaviour);
    if (moments & Behaviour::ON_GUI)
        _guiDrawers.push_back(behaviour);
}

void Player::ScheduleDestroy(const std::shared_ptr<Object>& object, float delay) {
    // Due in scaled game time, with a negative delay counting as zero.
    _pendingDestroys.push_back({object, Time::_time + std::max(delay, 0.0f)});
}

void Player::DestroyDue() {
    // Collected first and destroyed afterwards, since destroying may schedule more and change
    // _pendingDestroys during the erase. An object queued twice may appear twice; the second
    // DestroyImmediate finds it destroyed and does nothing.
    std::vector<std::shared_ptr<Object>> due;
    std::erase_if(_pendingDestroys, [&](const PendingDestroy& pending) {
        auto object = pending.object.lock();
        if (!object || object->IsDestroyed())
            return true;
        if (pending.dueTime > Time::_time + 1e-7)
            return false;
        due.push_back(object);
        return true;
    });
    for (auto& object : due)
        Object::DestroyImmediate(object);
}

}  // namespace Engine
