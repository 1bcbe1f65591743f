#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Coroutine.h"

namespace Engine {

class Behaviour;
class Component;
class IPlayerSystem;
class Object;
class Scene;
class SceneObject;

// The headless player: owns every scene object, the loaded scenes and the
// running tasks, and runs the frame loop. One frame:
//   advance Time; the systems' BeginFrame (the content loader completes
//   finished operations, the mixer mixes the sound of the time that passed);
//   the fixed steps due (FixedUpdate); Start for
//   behaviours that have not started; Update; resume tasks; LateUpdate; the
//   systems' Render (each camera's picture and OnRenderImage on its object);
//   the OnGUI pass; the systems' EndFrame (the renderer's DrawFrame; the
//   headless one draws nothing); destroy what was marked.
// The systems (IPlayerSystem) are the engine's parts above its core; the
// assembled engine installs them (EngineStart) before the first player runs.
// Step(dt) drives it by a virtual clock (deterministic, for tests and traces);
// Run() by the wall clock at Application::targetFrameRate. One player at a time;
// its destruction shuts the systems down (the content loader ends pending
// loads and unloads every bundle), destroys everything and resets Time.
// Main thread only.
class Player {
public:
    Player();
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    static Player* Current();

    // The systems every player runs, in the order they were added. They are
    // the process's, not one player's: a system added stays for later players.
    static void AddSystem(std::shared_ptr<IPlayerSystem> system);
    static void RemoveSystem(const IPlayerSystem& system);

    void Step(float deltaTime);
    // Runs frames by the wall clock until a quit is asked for, `maxFrames`
    // frames ran (negative: no limit) or `afterFrame` (called after each frame)
    // returns false. Returns the number of frames run.
    int Run(int maxFrames = -1, const std::function<bool()>& afterFrame = {});

    // Application moments, broadcast to every active behaviour.
    void Pause(bool paused);
    void Focus(bool focused);
    // Broadcasts OnApplicationQuit once; later calls do nothing.
    void Quit();
    void RequestQuit() { _quitRequested = true; }
    bool quitRequested() const { return _quitRequested; }
    bool hasQuit() const { return _hasQuit; }

    // Scenes. The active scene receives new objects. Loading a scene (not
    // additively) destroys every object not marked DontDestroyOnLoad.
    std::shared_ptr<Scene> activeScene() const { return _activeScene; }
    std::shared_ptr<Scene> LoadScene(const std::string& name, bool additive = false);
    void SetActiveScene(const std::shared_ptr<Scene>& scene);
    void UnloadScene(const std::shared_ptr<Scene>& scene);
    const std::vector<std::shared_ptr<Scene>>& scenes() const { return _scenes; }
    std::shared_ptr<Scene> dontDestroyOnLoadScene() const { return _dontDestroyScene; }

    // Every live scene object, in creation order.
    const std::vector<std::shared_ptr<SceneObject>>& sceneObjects() const { return _objects; }

    CoroutineHandle StartCoroutine(const std::shared_ptr<Behaviour>& host, Coroutine routine);
    void StopCoroutines(const Behaviour* host);
    std::size_t runningCoroutineCount() const;

    // Runs a moment of game code; an exception it raises is logged, as the
    // engine does for every moment it calls.
    static void Guard(const std::function<void()>& moment);

private:
    friend class Object;
    friend class SceneObject;

    void AddObject(const std::shared_ptr<SceneObject>& object);
    void RemoveObject(const SceneObject* object);
    void AddBehaviour(const std::shared_ptr<Behaviour>& behaviour);
    void ScheduleDestroy(const std::shared_ptr<Object>& object, float delay);

    using BehaviourList = std::vector<std::weak_ptr<Behaviour>>;
    void ForEachActiveBehaviour(BehaviourList& list, const std::function<void(Behaviour&)>& moment);
    void ResumeCoroutines();
    void Resume(const std::shared_ptr<CoroutineState>& state);
    void DestroyDue();

    struct PendingDestroy {
        std::weak_ptr<Object> object;
        double dueTime;
    };

    std::vector<std::shared_ptr<SceneObject>> _objects;
    // Every behaviour, in creation order; and, in the same order, those not
    // started yet and those having each per-frame moment.
    BehaviourList _behaviours;
    BehaviourList _unstarted;
    BehaviourList _fixedUpdaters;
    BehaviourList _updaters;
    BehaviourList _lateUpdaters;
    BehaviourList _guiDrawers;
    std::size_t _behavioursKept = 0;  // _behaviours' size after its last compaction
    std::vector<std::shared_ptr<CoroutineState>> _coroutines;
    std::vector<PendingDestroy> _pendingDestroys;
    std::vector<std::shared_ptr<Scene>> _scenes;
    std::shared_ptr<Scene> _activeScene;
    std::shared_ptr<Scene> _dontDestroyScene;
    int _nextSceneHandle = 1;
    int _walkDepth = 0;
    bool _quitRequested = false;
    bool _hasQuit = false;
};

}  // namespace Engine
