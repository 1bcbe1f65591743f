// Prefab and scene files: read through the component registry, then built
// into live objects and dumped, under a running player.

#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/Behaviour.h"
#include "engine/Debug.h"
#include "engine/Player.h"
#include "engine/SceneObject.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/content/SceneSerializer.h"

namespace {

// One field of each kind, so that every value reader is reached.
class Probe : public Engine::Behaviour {
public:
    // The enumerators stand in the same order as the names "A" and "B" given to EnumField in
    // Setup; keep the two lists in step.
    enum class Mode { A, B };
    float f() const { return _f; }
    void SetF(float v) { _f = v; }
    int i() const { return _i; }
    void SetI(int v) { _i = v; }
    bool b() const { return _b; }
    void SetB(bool v) { _b = v; }
    const std::string& s() const { return _s; }
    void SetS(const std::string& v) { _s = v; }
    Engine::Vector2 v2() const { return _v2; }
    void SetV2(Engine::Vector2 v) { _v2 = v; }
    Engine::Color c() const { return _c; }
    void SetC(Engine::Color v) { _c = v; }
    Engine::Rect r() const { return _r; }
    void SetR(Engine::Rect v) { _r = v; }
    Mode m() const { return _m; }
    void SetM(Mode v) { _m = v; }
    std::shared_ptr<Engine::Transform> t() const { return _t; }
    void SetT(std::shared_ptr<Engine::Transform> v) { _t = std::move(v); }
    std::vector<std::shared_ptr<Engine::Transform>> ts() const { return _ts; }
    void SetTs(std::vector<std::shared_ptr<Engine::Transform>> v) { _ts = std::move(v); }

private:
    float _f = 0;
    int _i = 0;
    bool _b = false;
    std::string _s;
    Engine::Vector2 _v2;
    Engine::Color _c;
    Engine::Rect _r;
    Mode _m = Mode::A;
    // A shared pointer, as in the list below, so a probe keeps the transforms it refers to alive
    // for as long as it holds them.
    std::shared_ptr<Engine::Transform> _t;
    std::vector<std::shared_ptr<Engine::Transform>> _ts;
};

// Members are built before the constructor's body runs, so the player already exists when Probe is
// registered.
struct Setup {
    Setup() {
        Engine::ComponentRegistry::Instance().TryRegister<Probe>(
            "Probe", [](Engine::ComponentTypeBuilder<Probe>& t) {
                // These strings are the keys under which a field can be reached from JSON; a
                // getter and setter pair left out here would leave its kind of value untested.
                t.Field("f", &Probe::f, &Probe::SetF)
                    .Field("i", &Probe::i, &Probe::SetI)
                    .Field("b", &Probe::b, &Probe::SetB)
                    .Field("s", &Probe::s, &Probe::SetS)
                    .Field("v2", &Probe::v2, &Probe::SetV2)
                    .Field("c", &Probe::c, &Probe::SetC)
                    .Field("r", &Probe::r, &Probe::SetR)
                    .EnumField("m", &Probe::m, &Probe::SetM, {"A", "B"})
                    .Field("t", &Probe::t, &Probe::SetT)
                    .Field("ts", &Probe::ts, &Probe::SetTs);
            });
    }
    Engine::Player player;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Static, so the player and the registration are made on the first input and serve all later
    // ones.
    static Setup setup;
    // A view of the fuzzer's buffer, not a copy, so it is valid only during this call.
    std::string_view json(reinterpret_cast<const char*>(data), size);
    Engine::SceneSerializer::Context context;
    context.what = "fuzz";
    try {
        // The parsed node goes through the whole round: built into an object, dumped, then cloned
        // from the live object rather than from the node. An exception at one step skips the rest.
        auto node = Engine::SceneSerializer::ParsePrefab(json, context);
        auto object = Engine::SceneSerializer::Build(node, nullptr);
        Engine::SceneSerializer::Dump(*object);
        auto copy = Engine::SceneSerializer::Clone(*object, nullptr);
        // No frame is stepped in this function, so both objects are destroyed at once instead of
        // being left for a later input.
        Engine::Object::DestroyImmediate(copy);
        Engine::Object::DestroyImmediate(object);
    } catch (const std::exception&) {
    }
    // A try block of its own, so bytes refused as a prefab are still read as a scene.
    try {
        // Each root is destroyed before the next one is built, so the roots of a scene are never
        // live together.
        for (const auto& root : Engine::SceneSerializer::ParseScene(json, context)) {
            Engine::Object::DestroyImmediate(Engine::SceneSerializer::Build(root, nullptr));
        }
    } catch (const std::exception&) {
    }
    return 0;
}
