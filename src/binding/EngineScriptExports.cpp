/*
 * Registers the engine's classes, enums and static services with the Lua state, so that scripts
 * can create, read and call them. OpenEngineScriptExports is the entry point: it makes the
 * "Engine" module and hands its builder to one Open function per area, while UI widgets and web
 * requests get modules of their own. Each function describes a class as a chain of calls closed by
 * End(). Member functions are bound directly where their signature fits, and through a lambda
 * where an argument may be left out, an overload must be picked or a value converted. Base classes
 * are opened before the classes that name them.
 */
#include "binding/EngineScriptExports.h"

#include <optional>
#include <string>

#include "binding/Binding.h"
#include "engine/Application.h"
#include "engine/Behaviour.h"
#include "engine/Color.h"
#include "engine/Debug.h"
#include "engine/Object.h"
#include "engine/QualitySettings.h"
#include "engine/Quaternion.h"
#include "engine/Rect.h"
#include "engine/SceneObject.h"
#include "engine/Screen.h"
#include "engine/SystemInfo.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/Vector2.h"
#include "engine/Vector3.h"
#include "engine/Vector4.h"
#include "engine/WebRequest.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/content/AudioClip.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/content/Sprite.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Animation.h"
#include "engine/render/Animator.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"
#include "engine/render/SpriteMask.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

// The engine's classes as scripts see them, under the module "Engine". The
// engine sits below the binding, so its exports live here rather than in an
// engine file; every layer above has its own ScriptExports.cpp.
namespace Vorn::Script::Binding {

namespace {

using namespace Engine;

// Gives two decimals for the ToString texts of the vectors, so 1.5 becomes "1.50". snprintf writes
// at most 31 characters and the terminator, so a huge float is cut short and cannot overrun the
// buffer.
std::string Format(float value) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.2f", value);
    return text;
}

// The first component of `owner` whose script type name is `typeName`.
std::shared_ptr<Component> ComponentNamed(const SceneObject& owner, const std::string& typeName) {
    for (const auto& component : owner.components()) {
        // The names are compared as whole strings and no base type is tried: asking for "Renderer"
        // does not find a component whose TypeName() is "MeshRenderer". Destroyed components may
        // still be in the list, so they are passed over and a later live one of the same name can
        // be returned.
        if (component->TypeName() == typeName && !component->IsDestroyed())
            return component;
    }
    return nullptr;
}

// Adds a component of the registered type `typeName` to `owner`, as a prefab
// naming it would. Raises ArgumentException for a name the registry does not
// know or a type that cannot be added (transforms, abstract bases).
std::shared_ptr<Component> AddComponentNamed(SceneObject& owner, const std::string& typeName) {
    const auto* info = Engine::ComponentRegistry::Instance().Find(typeName);
    if (!info)
        throw Vorn::ArgumentException("unknown component type '" + typeName + "'", "typeName");
    // A type can be registered and still have no add function. It gets its own message, so that a
    // script's author can tell a misspelt name from a type that exists but cannot be attached.
    if (!info->add)
        throw Vorn::ArgumentException("the component type '" + typeName + "' cannot be added",
                                      "typeName");
    return info->add(owner);
}

// Opens the value types. For an operator, Lua looks for the metamethod on the left operand and
// then on the right one, and passes both in the order written. That is why __mul has two forms: v
// * 2 arrives as (vector, number) and 2 * v as (number, vector). Lua also hands the operand of
// unary minus over twice, so __unm takes a second argument and ignores it.
void OpenMath(ModuleBuilder& engine) {
    // Vector2(x, y); fields x, y; magnitude, normalized; + - * / unary -, ==.
    engine.Class<Vector2>("Vector2")
        .Factory([](std::optional<float> x, std::optional<float> y) {
            // Each coordinate may be left out and then counts as 0, so Vector2(3) is (3, 0) and
            // Vector2() equals the zero property.
            return Vector2{x.value_or(0), y.value_or(0)};
        })
        .Field("x", &Vector2::x)
        .Field("y", &Vector2::y)
        .Property("magnitude", &Vector2::magnitude)
        .Property("sqrMagnitude", &Vector2::sqrMagnitude)
        .StaticProperty("zero",
                        [] {
                            return Vector2{0, 0};
                        })
        .StaticProperty("one",
                        [] {
                            return Vector2{1, 1};
                        })
        .StaticMethod("Dot", &Vector2::Dot)
        .StaticMethod("Distance", &Vector2::Distance)
        .Equality()
        .Metamethod("__add", [](Vector2 a, Vector2 b) { return a + b; })
        .Metamethod("__sub", [](Vector2 a, Vector2 b) { return a - b; })
        .Metamethod(
            "__mul", [](Vector2 a, float s) { return a * s; },
            [](float s, Vector2 a) { return a * s; })
        .Metamethod("__div", [](Vector2 a, float s) { return a / s; })
        .Metamethod("__unm", [](Vector2 a, const std::optional<Vector2>&) { return -a; })
        .ToString([](Vector2 v) { return "(" + Format(v.x) + ", " + Format(v.y) + ")"; })
        .End();

    // Vector3(x, y, z); fields; magnitude, normalized; Dot, Cross, Distance, Lerp, Scale.
    engine.Class<Vector3>("Vector3")
        .Factory([](std::optional<float> x, std::optional<float> y, std::optional<float> z) {
            // Missing coordinates fill with 0 from the right: Vector3(1, 2) is (1, 2, 0).
            return Vector3{x.value_or(0), y.value_or(0), z.value_or(0)};
        })
        .Field("x", &Vector3::x)
        .Field("y", &Vector3::y)
        .Field("z", &Vector3::z)
        .Property("magnitude", &Vector3::magnitude)
        .Property("sqrMagnitude", &Vector3::sqrMagnitude)
        .Property("normalized", &Vector3::normalized)
        .StaticProperty("zero", &Vector3::zero)
        .StaticProperty("one", &Vector3::one)
        .StaticProperty("up", &Vector3::up)
        .StaticProperty("right", &Vector3::right)
        .StaticProperty("forward", &Vector3::forward)
        .StaticMethod("Dot", &Vector3::Dot)
        .StaticMethod("Cross", &Vector3::Cross)
        .StaticMethod("Distance", &Vector3::Distance)
        .StaticMethod("Lerp", &Vector3::Lerp)
        .StaticMethod("Scale", &Vector3::Scale)
        .Equality()
        .Metamethod("__add", [](Vector3 a, Vector3 b) { return a + b; })
        .Metamethod("__sub", [](Vector3 a, Vector3 b) { return a - b; })
        .Metamethod(
            "__mul", [](Vector3 a, float s) { return a * s; },
            [](float s, Vector3 a) { return a * s; })
        .Metamethod("__div", [](Vector3 a, float s) { return a / s; })
        .Metamethod("__unm", [](Vector3 a, const std::optional<Vector3>&) { return -a; })
        .ToString([](Vector3 v) {
            // Shows rounded text only, so two vectors that differ in the third decimal can print
            // the same and still be unequal under ==. Vector3(1, 2.5, 0) prints as "(1.00, 2.50,
            // 0.00)".
            return "(" + Format(v.x) + ", " + Format(v.y) + ", " + Format(v.z) + ")";
        })
        .End();

    // Vector4(x, y, z, w); fields; == (layout paddings as left, right, top, bottom).
    engine.Class<Vector4>("Vector4")
        .Factory([](std::optional<float> x, std::optional<float> y, std::optional<float> z,
                    std::optional<float> w) {
            return Vector4{x.value_or(0), y.value_or(0), z.value_or(0), w.value_or(0)};
        })
        .Field("x", &Vector4::x)
        .Field("y", &Vector4::y)
        .Field("z", &Vector4::z)
        .Field("w", &Vector4::w)
        .Equality()
        .End();

    // Quaternion(x, y, z, w); Euler, AngleAxis, LookRotation, Inverse, Angle; q * q, q * v.
    engine.Class<Quaternion>("Quaternion")
        .Factory([](std::optional<float> x, std::optional<float> y, std::optional<float> z,
                    std::optional<float> w) {
            // Filled member by member instead of with a braced list as the vectors are. Unlike x,
            // y and z, w falls back to 1, so Quaternion() is (0, 0, 0, 1), the identity rotation;
            // with 0 it would be no valid rotation at all.
            Quaternion q;
            q.x = x.value_or(0), q.y = y.value_or(0), q.z = z.value_or(0), q.w = w.value_or(1);
            return q;
        })
        .Field("x", &Quaternion::x)
        .Field("y", &Quaternion::y)
        .Field("z", &Quaternion::z)
        .Field("w", &Quaternion::w)
        .Property("eulerAngles", &Quaternion::eulerAngles)
        .StaticProperty("identity", &Quaternion::identity)
        .StaticMethod(
            "Euler", [](float x, float y, float z) { return Quaternion::Euler(x, y, z); },
            [](Vector3 degrees) { return Quaternion::Euler(degrees); })
        .StaticMethod("AngleAxis", &Quaternion::AngleAxis)
        .StaticMethod("Inverse", &Quaternion::Inverse)
        .StaticMethod("Angle", &Quaternion::Angle)
        .StaticMethod("LookRotation",
                      [](Vector3 forward, std::optional<Vector3> up) {
                          // The up direction may be left out and is then the world's up axis. The
                          // lambda is needed because a function pointer carries no default
                          // arguments, so the fallback has to be given here.
                          return Quaternion::LookRotation(forward, up.value_or(Vector3::up()));
                      })
        .Equality()
        .Metamethod(
            "__mul", [](const Quaternion& a, const Quaternion& b) { return a * b; },
            [](const Quaternion& a, Vector3 v) { return a * v; })
        .End();

    // Color(r, g, b, a); fields; white, black, red, green, clear.
    engine.Class<Color>("Color")
        .Factory([](std::optional<float> r, std::optional<float> g, std::optional<float> b,
                    std::optional<float> a) {
            // Alpha falls back to 1 and the other channels to 0. Color(1, 0, 0) is therefore
            // opaque red, and Color() is opaque black rather than transparent.
            return Color{r.value_or(0), g.value_or(0), b.value_or(0), a.value_or(1)};
        })
        .Field("r", &Color::r)
        .Field("g", &Color::g)
        .Field("b", &Color::b)
        .Field("a", &Color::a)
        .StaticProperty("white", &Color::white)
        .StaticProperty("black", &Color::black)
        .StaticProperty("red", &Color::red)
        .StaticProperty("green", &Color::green)
        .StaticProperty("clear", &Color::clear)
        .Equality()
        .End();

    // Rect(x, y, width, height); fields; xMin, yMin, xMax, yMax; Contains, Overlaps.
    engine.Class<Rect>("Rect")
        .Factory([](std::optional<float> x, std::optional<float> y, std::optional<float> w,
                    std::optional<float> h) {
            // The third and fourth values are a size, not a far corner: Rect(10, 20, 30, 40) has
            // width 30 and height 40. Either may be left out and is then 0.
            return Rect{x.value_or(0), y.value_or(0), w.value_or(0), h.value_or(0)};
        })
        .Field("x", &Rect::x)
        .Field("y", &Rect::y)
        .Field("width", &Rect::width)
        .Field("height", &Rect::height)
        .Property("xMin", &Rect::xMin)
        .Property("yMin", &Rect::yMin)
        .Property("xMax", &Rect::xMax)
        .Property("yMax", &Rect::yMax)
        .Method("Contains", &Rect::Contains)
        .Method("Overlaps", &Rect::Overlaps)
        .End();
}

// Opens the object hierarchy from the root down. Object comes first because the other four classes
// name it as their base, directly or through Component, and the later Open functions build on
// Object, Component, Behaviour and Transform in turn. Keep a new class below the one it passes to
// Base.
void OpenObjects(ModuleBuilder& engine) {
    // Object: name (rw), GetInstanceID(), ToString(); Destroy(obj[, delay]),
    // DestroyImmediate, DontDestroyOnLoad, IsNull(obj). A destroyed object reads as nil.
    engine.Class<Object>("Object")
        .Property("name", &Object::name, &Object::SetName)
        .Method("GetInstanceID", &Object::GetInstanceID)
        .Method("ToString", &Object::ToString)
        .StaticMethod("Destroy",
                      [](const std::shared_ptr<Object>& object, std::optional<float> delay) {
                          // A null object ends the call here without an error, so a script need
                          // not test its reference first. The delay is 0 when left out, while
                          // Destroy(obj, 2) passes 2 on.
                          if (object)
                              Object::Destroy(object, delay.value_or(0));
                      })
        .StaticMethod("DestroyImmediate",
                      [](const std::shared_ptr<Object>& object) {
                          // The same null test as in Destroy, but there is no delay to pass.
                          // IsNull below has no such test, because there null is a valid question
                          // and not a call to skip.
                          if (object)
                              Object::DestroyImmediate(object);
                      })
        .StaticMethod("DontDestroyOnLoad",
                      [](const std::shared_ptr<Object>& object) {
                          if (object)
                              Object::DontDestroyOnLoad(object);
                      })
        .StaticMethod("IsNull",
                      [](const std::shared_ptr<Object>& object) { return Object::IsNull(object); })
        .AliveWhen([](const Object& object) { return !object.IsDestroyed(); })
        .Equality()
        .ToString([](const Object& object) { return object.ToString(); })
        .End();

    // GameObject([name]): transform, tag (rw), layer (rw), activeSelf, activeInHierarchy;
    // SetActive, CompareTag, GetComponent(typeName), AddComponent(typeName) (any registered
    // component type); Find(name), FindGameObjectsWithTag(tag).
    engine.Class<SceneObject>("GameObject")
        .Base<Object>()
        .Factory([](std::optional<std::string> name) {
            // The name is optional, so GameObject() still makes a named object. Creation goes
            // through SceneObject::Create and not through make_shared, as Material and
            // RenderTexture do.
            return SceneObject::Create(name.value_or("New Game Object"));
        })
        .Property("transform", &SceneObject::transform)
        .Property("tag", &SceneObject::tag, &SceneObject::SetTag)
        .Property("layer", &SceneObject::layer, &SceneObject::SetLayer)
        .Property("activeSelf", &SceneObject::activeSelf)
        .Property("activeInHierarchy", &SceneObject::activeInHierarchy)
        .Method("SetActive", &SceneObject::SetActive)
        .Method("CompareTag", &SceneObject::CompareTag)
        .Method("GetComponent", &ComponentNamed)
        .Method("AddComponent", &AddComponentNamed)
        .StaticMethod("Find", &SceneObject::Find)
        .StaticMethod("FindGameObjectsWithTag", &SceneObject::FindGameObjectsWithTag)
        .End();

    // Component: gameObject, transform, tag; CompareTag, GetComponent(typeName).
    engine.Class<Component>("Component")
        .Base<Object>()
        .Property("gameObject", &Component::sceneObject)
        .Property("transform", &Component::transform)
        .Property("tag", &Component::tag)
        .Method("CompareTag", &Component::CompareTag)
        .Method(
            "GetComponent",
            [](const Component& self, const std::string& typeName) -> std::shared_ptr<Component> {
                // The owner can be null, so it is tested before the search and the result is then
                // null too. With an owner, the search is the one GameObject's GetComponent uses,
                // so both give the same component for the same name, which may be the very
                // component the call was made on.
                auto owner = self.sceneObject();
                return owner ? ComponentNamed(*owner, typeName) : nullptr;
            })
        .End();

    // Behaviour: enabled (rw, registered field), isActiveAndEnabled.
    engine.Class<Behaviour>("Behaviour")
        .Base<Component>()
        .RegisteredFields()
        .Property("isActiveAndEnabled", &Behaviour::isActiveAndEnabled)
        .End();

    // Transform: the hierarchy, local (registered fields) and world
    // position/rotation/scale, directions, point and direction conversions,
    // Translate, Rotate, LookAt.
    engine.Class<Transform>("Transform")
        .Base<Component>()
        .RegisteredFields()
        .Property("parent", &Transform::parent,
                  [](Transform& self, const std::shared_ptr<Transform>& parent) {
                      // Assigning the property gives SetParent no second argument, so what happens
                      // to the world position follows the C++ default. A script that wants to
                      // choose calls the SetParent method instead.
                      self.SetParent(parent);
                  })
        .Method("SetParent",
                [](Transform& self, const std::shared_ptr<Transform>& parent,
                   std::optional<bool> worldPositionStays) {
                    // The flag is true when left out: SetParent(p) calls SetParent(p, true), and
                    // only an explicit false turns it off. The optional keeps false apart from
                    // missing, which a plain bool could not do.
                    self.SetParent(parent, worldPositionStays.value_or(true));
                })
        .Property("root", &Transform::root)
        .Property("childCount", &Transform::childCount)
        .Method("GetChild", &Transform::GetChild)
        .Method("Find", &Transform::Find)
        .Method("IsChildOf", &Transform::IsChildOf)
        .Method("GetSiblingIndex", &Transform::GetSiblingIndex)
        .Method("SetSiblingIndex", &Transform::SetSiblingIndex)
        .Method("SetAsFirstSibling", &Transform::SetAsFirstSibling)
        .Method("SetAsLastSibling", &Transform::SetAsLastSibling)
        .Method("DetachChildren", &Transform::DetachChildren)
        .Property("localEulerAngles", &Transform::localEulerAngles, &Transform::SetLocalEulerAngles)
        .Property("position", &Transform::position, &Transform::SetPosition)
        .Property("rotation", &Transform::rotation, &Transform::SetRotation)
        .Property("eulerAngles", &Transform::eulerAngles, &Transform::SetEulerAngles)
        .Property("lossyScale", &Transform::lossyScale)
        .Property("forward", &Transform::forward)
        .Property("right", &Transform::right)
        .Property("up", &Transform::up)
        .Method("TransformPoint", &Transform::TransformPoint)
        .Method("InverseTransformPoint", &Transform::InverseTransformPoint)
        .Method("TransformDirection", &Transform::TransformDirection)
        .Method("InverseTransformDirection", &Transform::InverseTransformDirection)
        .Method("Translate",
                [](Transform& self, Vector3 offset, std::optional<Space> space) {
                    // Without a space the offset is taken along the transform's own axes. A script
                    // passes Space.World, from the enum opened in OpenStatics, to move along the
                    // world's axes.
                    self.Translate(offset, space.value_or(Space::Self));
                })
        .Method("Rotate",
                [](Transform& self, Vector3 degrees, std::optional<Space> space) {
                    // Has the same fallback as Translate, so the two calls agree when neither
                    // names a space. Change both together.
                    self.Rotate(degrees, space.value_or(Space::Self));
                })
        .Method("LookAt",
                [](Transform& self, Vector3 target, std::optional<Vector3> up) {
                    // The fallback is the same world up axis that Quaternion.LookRotation uses, so
                    // both calls treat a missing up direction alike.
                    self.LookAt(target, up.value_or(Vector3::up()));
                })
        .End();
}

// Opens shaders, materials and the renderer classes. It has to run after OpenObjects, since Shader
// and Material build on Object and Renderer on Component, and before OpenSceneComponents, whose
// SpriteMask builds on Renderer. Material's SetColor takes either a color alone or a property name
// with a color, so the color property and the SetColor method each use a lambda to pick the form
// they need.
void OpenRendering(ModuleBuilder& engine) {
    // Shader: name; S Find(name).
    engine.Class<Shader>("Shader").Base<Object>().StaticMethod("Find", &Shader::Find).End();

    // Material([shader]): shader, renderQueue, color (rw); shaderKeywords (r);
    // EnableKeyword, DisableKeyword, IsKeywordEnabled, GetColor, SetColor,
    // GetFloat, SetFloat, HasProperty, Clone.
    engine.Class<Material>("Material")
        .Base<Object>()
        .Factory([](const std::shared_ptr<Shader>& shader) {
            return std::make_shared<Material>(shader);
        })
        .Property("shader", &Material::shader, &Material::SetShader)
        .Property("renderQueue", &Material::renderQueue, &Material::SetRenderQueue)
        .Property("color", &Material::color,
                  [](Material& self, Color color) { self.SetColor(color); })
        .Property("shaderKeywords", &Material::shaderKeywords)
        .Method("EnableKeyword", &Material::EnableKeyword)
        .Method("DisableKeyword", &Material::DisableKeyword)
        .Method("IsKeywordEnabled", &Material::IsKeywordEnabled)
        .Method("GetColor", &Material::GetColor)
        .Method("SetColor", [](Material& self, const std::string& property,
                               Color color) { self.SetColor(property, color); })
        .Method("GetFloat", &Material::GetFloat)
        .Method("SetFloat", &Material::SetFloat)
        .Method("HasProperty", &Material::HasProperty)
        .Method("Clone", &Material::Clone)
        .End();

    // Renderer: enabled, sharedMaterial, sharedMaterials, material, materials,
    // receiveShadows, sortingOrder, sortingLayerName (rw).
    engine.Class<Renderer>("Renderer")
        .Base<Component>()
        .Property("enabled", &Renderer::enabled, &Renderer::SetEnabled)
        .Property("sharedMaterial", &Renderer::sharedMaterial, &Renderer::SetSharedMaterial)
        .Property("sharedMaterials", &Renderer::sharedMaterials, &Renderer::SetSharedMaterials)
        .Property(
            "material", [](Renderer& self) { return self.material(); },
            [](Renderer& self, const std::shared_ptr<Material>& material) {
                // Assigning material replaces the whole list with a list of one entry. A renderer
                // that had three materials ends up with one, so a script that wants to change a
                // single slot has to assign materials with the full list.
                self.SetMaterials({material});
            })
        .Property(
            "materials", [](Renderer& self) { return self.materials(); }, &Renderer::SetMaterials)
        .Property("receiveShadows", &Renderer::receiveShadows, &Renderer::SetReceiveShadows)
        .Property("sortingOrder", &Renderer::sortingOrder, &Renderer::SetSortingOrder)
        .Property("sortingLayerName", &Renderer::sortingLayerName, &Renderer::SetSortingLayerName)
        .End();
    // The two mesh renderers add no members of their own. They are opened so that scripts have a
    // class for each, with Renderer's properties coming from the base.
    engine.Class<MeshRenderer>("MeshRenderer").Base<Renderer>().End();
    engine.Class<SkinnedMeshRenderer>("SkinnedMeshRenderer").Base<Renderer>().End();
}

// Cameras, lights, effects, animation, audio and physics shapes: their
// registered fields, and what scripts call on them.
void OpenSceneComponents(ModuleBuilder& engine) {
    // RenderTexture(width, height): width, height (r).
    engine.Class<RenderTexture>("RenderTexture")
        .Base<Object>()
        .Factory(
            [](int width, int height) { return std::make_shared<RenderTexture>(width, height); })
        .Property("width", &RenderTexture::width)
        .Property("height", &RenderTexture::height)
        .End();

    // Camera: the registered fields; targetTexture (rw); pixelWidth, pixelHeight,
    // aspect (r); point conversions; S main, allCameras.
    engine.Class<Camera>("Camera")
        .Base<Behaviour>()
        .RegisteredFields()
        .Property("targetTexture", &Camera::targetTexture, &Camera::SetTargetTexture)
        .Property("pixelWidth", &Camera::pixelWidth)
        .Property("pixelHeight", &Camera::pixelHeight)
        .Property("aspect", &Camera::aspect)
        .Method("WorldToViewportPoint", &Camera::WorldToViewportPoint)
        .Method("ViewportToWorldPoint", &Camera::ViewportToWorldPoint)
        .Method("WorldToScreenPoint", &Camera::WorldToScreenPoint)
        .Method("ScreenToWorldPoint", &Camera::ScreenToWorldPoint)
        .Method("ScreenToViewportPoint", &Camera::ScreenToViewportPoint)
        .Method("ViewportToScreenPoint", &Camera::ViewportToScreenPoint)
        .StaticProperty("main", &Camera::main)
        .StaticProperty("allCameras", &Camera::allCameras)
        .End();
    // Passes no names, unlike the enums at the end of OpenStatics, which list each one. A value
    // added to this enum needs no edit on this line.
    engine.Enum<CameraClearFlags>("CameraClearFlags");

    // Light: the registered fields.
    engine.Class<Light>("Light").Base<Behaviour>().RegisteredFields().End();
    engine.Enum<LightType>("LightType").Enum<LightShadows>("LightShadows");

    // ParticleSystem: the registered fields; isPlaying, isPaused, isStopped, time,
    // particleCount (r); Play, Pause, Stop, Clear([withChildren]), Emit(count), Simulate(s).
    engine.Class<ParticleSystem>("ParticleSystem")
        .Base<Behaviour>()
        .RegisteredFields()
        .Property("isPlaying", &ParticleSystem::isPlaying)
        .Property("isPaused", &ParticleSystem::isPaused)
        .Property("isStopped", &ParticleSystem::isStopped)
        .Property("time", &ParticleSystem::time)
        .Property("particleCount", &ParticleSystem::particleCount)
        .Method("Play", [](ParticleSystem& self,
                           std::optional<bool> children) { self.Play(children.value_or(true)); })
        .Method("Pause", [](ParticleSystem& self,
                            std::optional<bool> children) { self.Pause(children.value_or(true)); })
        .Method("Stop", [](ParticleSystem& self,
                           std::optional<bool> children) { self.Stop(children.value_or(true)); })
        .Method("Clear", [](ParticleSystem& self,
                            std::optional<bool> children) { self.Clear(children.value_or(true)); })
        .Method("Emit", &ParticleSystem::Emit)
        .Method("Simulate", &ParticleSystem::Simulate)
        .End();

    // Animator: the registered fields; currentState, normalizedTime (r), stateLength (rw);
    // Play(state[, layer, normalizedTime]); Set/Get Bool, Float, Integer; SetTrigger,
    // ResetTrigger, IsTriggerSet.
    engine.Class<Animator>("Animator")
        .Base<Behaviour>()
        .RegisteredFields()
        .Property("currentState", &Animator::currentState)
        .Property("normalizedTime", &Animator::normalizedTime)
        .Property("stateLength", &Animator::stateLength, &Animator::SetStateLength)
        .Method("Play",
                [](Animator& self, const std::string& state, std::optional<int> layer,
                   std::optional<float> normalizedTime) {
                    // Only the state name is required: Play("run") calls Play("run", -1, 0). The
                    // time can be given only along with a layer, since arguments go by position,
                    // so a script passes nil for the layer to keep its fallback.
                    self.Play(state, layer.value_or(-1), normalizedTime.value_or(0));
                })
        .Method("SetBool", &Animator::SetBool)
        .Method("GetBool", &Animator::GetBool)
        .Method("SetFloat", &Animator::SetFloat)
        .Method("GetFloat", &Animator::GetFloat)
        .Method("SetInteger", &Animator::SetInteger)
        .Method("GetInteger", &Animator::GetInteger)
        .Method("SetTrigger", &Animator::SetTrigger)
        .Method("ResetTrigger", &Animator::ResetTrigger)
        .Method("IsTriggerSet", &Animator::IsTriggerSet)
        .End();

    // AudioClip (a WAV or Ogg Vorbis asset): length (seconds), samples (frames),
    // channels, frequency (r).
    engine.Class<AudioClip>("AudioClip")
        .Base<Object>()
        .Property("length", &AudioClip::length)
        .Property("samples", &AudioClip::samples)
        .Property("channels", &AudioClip::channels)
        .Property("frequency", &AudioClip::frequency)
        .End();

    // AudioSource: the registered fields (clip, volume, pitch, loop, mute,
    // playOnAwake); isPlaying (r); time, timeSamples (rw, seek); Play(), Pause(),
    // UnPause(), Stop(), PlayOneShot(clip[, volumeScale]).
    engine.Class<AudioSource>("AudioSource")
        .Base<Behaviour>()
        .RegisteredFields()
        .Property("isPlaying", &AudioSource::isPlaying)
        .Property("time", &AudioSource::time, &AudioSource::SetTime)
        .Property("timeSamples", &AudioSource::timeSamples, &AudioSource::SetTimeSamples)
        .Method("Play", &AudioSource::Play)
        .Method("Pause", &AudioSource::Pause)
        .Method("UnPause", &AudioSource::UnPause)
        .Method("Stop", &AudioSource::Stop)
        .Method("PlayOneShot",
                [](AudioSource& self, const std::shared_ptr<AudioClip>& clip,
                   std::optional<float> volumeScale) {
                    // The scale is 1 when left out, so the clip's volume is multiplied by nothing.
                    // PlayOneShot(clip, 0.5) passes 0.5 on. The clip is handed over without a null
                    // test here.
                    self.PlayOneShot(clip, volumeScale.value_or(1));
                })
        .End();

    // Animation: the registered fields; isPlaying, time (r); AddClip(name, length),
    // Play([name]) -> bool, Stop(), IsPlaying(name), GetClipCount().
    engine.Class<Animation>("Animation")
        .Base<Behaviour>()
        .RegisteredFields()
        .Property("isPlaying", &Animation::isPlaying)
        .Property("time", &Animation::time)
        .Method("AddClip", &Animation::AddClip)
        .Method("Play",
                [](Animation& self, const std::optional<std::string>& name) {
                    // A missing name selects the overload without arguments, instead of passing an
                    // empty string, which would be a request for a clip of that name. Both forms
                    // return their result to the script.
                    return name ? self.Play(*name) : self.Play();
                })
        .Method("Stop", &Animation::Stop)
        .Method("IsPlaying", &Animation::IsPlaying)
        .Method("GetClipCount", &Animation::GetClipCount)
        .End();

    // SpriteMask: the registered fields.
    engine.Class<SpriteMask>("SpriteMask").Base<Renderer>().RegisteredFields().End();

    // Collider, BoxCollider, SphereCollider, CapsuleCollider: their registered fields;
    // CharacterController: Move(motion), isGrounded, velocity (r); Rigidbody: the
    // registered fields, MovePosition(position).
    engine.Class<Collider>("Collider").Base<Component>().RegisteredFields().End();
    // The three shapes build on Collider and each call RegisteredFields() for themselves, because
    // the fields are looked up by the exact type. A new shape needs its own call to show the
    // fields it adds.
    engine.Class<BoxCollider>("BoxCollider").Base<Collider>().RegisteredFields().End();
    engine.Class<SphereCollider>("SphereCollider").Base<Collider>().RegisteredFields().End();
    engine.Class<CapsuleCollider>("CapsuleCollider").Base<Collider>().RegisteredFields().End();
    // Builds on CapsuleCollider, so it must stay below that line. A script therefore sees the
    // capsule's fields on the controller as well as Move and the two readings, which have no
    // setter.
    engine.Class<CharacterController>("CharacterController")
        .Base<CapsuleCollider>()
        .RegisteredFields()
        .Method("Move", &CharacterController::Move)
        .Property("isGrounded", &CharacterController::isGrounded)
        .Property("velocity", &CharacterController::velocity)
        .End();
    // Builds on Component and not on Collider, so a body and its shape are separate components for
    // a script, each fetched by its own name.
    engine.Class<Rigidbody>("Rigidbody")
        .Base<Component>()
        .RegisteredFields()
        .Method("MovePosition", &Rigidbody::MovePosition)
        .End();
}

// {field = value}: the string keys with their values as text.
std::map<std::string, std::string> FormOf(const LuaTable& table) {
    // The map sorts by key, so the fields come out in the same order whatever order lua_next
    // visits them in, which Lua leaves undefined.
    std::map<std::string, std::string> form;
    lua_State* L = table.State();
    // A table handle without a state has nothing to walk, so it counts as an empty form instead of
    // an error.
    if (!L)
        return form;
    // No lua_pop below removes the table itself. That is left to the guard, which therefore has to
    // be made before the push.
    StackGuard guard(L);
    table.Push(L);
    // nil as the first key tells lua_next to start at the beginning. From here the table is at -2
    // whenever lua_next is called, with the key above it.
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        // The key's type is tested first because lua_tostring turns a number key into a string in
        // place, which would upset lua_next. lua_isstring also accepts numbers, and converting the
        // value changes only its copy on the stack. {name = "a", score = 5, [1] = "x", ok = true}
        // gives name = "a" and score = "5": the key 1 fails the first test and the value true the
        // second. Text stops at an embedded zero byte.
        if (lua_type(L, -2) == LUA_TSTRING && lua_isstring(L, -1))
            form[lua_tostring(L, -2)] = lua_tostring(L, -1);
        // Removes the value and keeps the key, which the next lua_next needs. At the end lua_next
        // pops the key itself and pushes nothing, so there is nothing left to pop for the last
        // round.
        lua_pop(L, 1);
    }
    return form;
}

// Takes the state and not the "Engine" builder, because WebRequest goes in a module of its own. A
// script gets a request from Get or Post and starts it with a separate SendWebRequest call, which
// leaves room to call SetTimeout in between. The class names no base, so it is not an Object and
// Object's methods do not apply to it.
void OpenWebRequests(LuaState& state) {
    // WebRequest.Get(url), WebRequest.Post(url, {field = value}); SendWebRequest(),
    // SetTimeout(seconds), Dispose(); isDone, responseCode, isHttpError,
    // isNetworkError, error, text, url, method (r). A task can poll isDone.
    state.Module("Engine.Networking")
        .Class<WebRequest>("WebRequest")
        .StaticMethod("Get", &WebRequest::Get)
        .StaticMethod("Post",
                      [](const std::string& url, const LuaTable& form) {
                          // The form is turned into a text map before the request is made, so
                          // later changes to the Lua table do not reach the request.
                          return WebRequest::Post(url, FormOf(form));
                      })
        .Method("SendWebRequest", &WebRequest::SendWebRequest)
        .Method("SetTimeout", &WebRequest::SetTimeout)
        .Method("Dispose", &WebRequest::Dispose)
        .Property("isDone", &WebRequest::isDone)
        .Property("responseCode", &WebRequest::responseCode)
        .Property("isHttpError", &WebRequest::isHttpError)
        .Property("isNetworkError", &WebRequest::isNetworkError)
        .Property("error", &WebRequest::error)
        .Property("text", &WebRequest::text)
        .Property("url", &WebRequest::url)
        .Property("method", &WebRequest::method)
        .End();
}

// Opens the widget classes in "Engine.UI". RectTransform builds on Transform and Graphic on
// Behaviour, both from the "Engine" module, so OpenObjects must have run by then.
void OpenUIWidgets(LuaState& state) {
    ModuleBuilder ui = state.Module("Engine.UI");
    // RectTransform: the registered fields (anchorMin, anchorMax, anchoredPosition,
    // sizeDelta); pivot, offsetMin, offsetMax (rw); rect (r);
    // GetWorldCorners() -> {bl, tl, tr, br}. Scripts set the pivot as the widget
    // does (the position moves), prefabs keep the anchored position.
    ui.Class<UI::RectTransform>("RectTransform")
        .Base<Transform>()
        .RegisteredFields()
        .Property("pivot", &UI::RectTransform::pivot, &UI::RectTransform::SetPivot)
        .Property("offsetMin", &UI::RectTransform::offsetMin, &UI::RectTransform::SetOffsetMin)
        .Property("offsetMax", &UI::RectTransform::offsetMax, &UI::RectTransform::SetOffsetMax)
        .Property("rect", &UI::RectTransform::rect)
        .Method("GetWorldCorners",
                [](const UI::RectTransform& self) {
                    auto corners = self.GetWorldCorners();
                    // Copies the corners into a vector in the order they come, so the first entry
                    // a script sees is still the bottom left corner. The list is a snapshot and
                    // does not follow the widget when it moves.
                    return std::vector<Vector3>(corners.begin(), corners.end());
                })
        .End();
    // Graphic, Image, Text: their registered fields.
    ui.Class<UI::Graphic>("Graphic").Base<Behaviour>().RegisteredFields().End();
    // Image and Text build on Graphic, so it has to be opened above them. Each asks for its own
    // registered fields on top of those of the base.
    ui.Class<UI::Image>("Image").Base<UI::Graphic>().RegisteredFields().End();
    ui.Class<UI::Text>("Text").Base<UI::Graphic>().RegisteredFields().End();
}

// Opens the services that scripts use through the class and not through an object, so none of
// these classes has a factory. A StaticProperty given one function can be read but not assigned; a
// second function is its setter. To let scripts write a value, add the setter here and mark it
// (rw) in the comment above the class. The shared enums are opened at the end.
void OpenStatics(ModuleBuilder& engine) {
    // Time: deltaTime, unscaledDeltaTime, time, unscaledTime, realtimeSinceStartup,
    // fixedTime, frameCount, timeScale (rw), fixedDeltaTime (rw).
    engine.Class<Time>("Time")
        .StaticProperty("deltaTime", &Time::deltaTime)
        .StaticProperty("unscaledDeltaTime", &Time::unscaledDeltaTime)
        .StaticProperty("time", &Time::time)
        .StaticProperty("unscaledTime", &Time::unscaledTime)
        .StaticProperty("realtimeSinceStartup", &Time::realtimeSinceStartup)
        .StaticProperty("fixedTime", &Time::fixedTime)
        .StaticProperty("frameCount", &Time::frameCount)
        .StaticProperty("timeScale", &Time::timeScale, &Time::SetTimeScale)
        .StaticProperty("fixedDeltaTime", &Time::fixedDeltaTime, &Time::SetFixedDeltaTime)
        .End();

    // Screen: width, height, dpi, orientation (rw), sleepTimeout (rw), safeArea.
    engine.Class<Screen>("Screen")
        .StaticProperty("width", &Screen::width)
        .StaticProperty("height", &Screen::height)
        .StaticProperty("dpi", &Screen::dpi)
        .StaticProperty("orientation", &Screen::orientation, &Screen::SetOrientation)
        .StaticProperty("sleepTimeout", &Screen::sleepTimeout, &Screen::SetSleepTimeout)
        .StaticProperty("safeArea", &Screen::safeArea)
        .End();

    // Application: platform, isMobilePlatform, isEditor, isPlaying, dataPath,
    // persistentDataPath, streamingAssetsPath, temporaryCachePath, targetFrameRate (rw); Quit().
    engine.Class<Application>("Application")
        .StaticProperty("platform", &Application::platform)
        .StaticProperty("isMobilePlatform", &Application::isMobilePlatform)
        .StaticProperty("isEditor", &Application::isEditor)
        .StaticProperty("isPlaying", &Application::isPlaying)
        .StaticProperty("dataPath", &Application::dataPath)
        .StaticProperty("persistentDataPath", &Application::persistentDataPath)
        .StaticProperty("streamingAssetsPath", &Application::streamingAssetsPath)
        .StaticProperty("temporaryCachePath", &Application::temporaryCachePath)
        .StaticProperty("targetFrameRate", &Application::targetFrameRate,
                        &Application::SetTargetFrameRate)
        .StaticMethod("Quit", &Application::Quit)
        .End();

    // Debug: Log, LogWarning, LogError (any value, shown as tostring shows it).
    engine.Class<Debug>("Debug")
        .StaticMethod("Log", [](const std::string& message) { Debug::Log(message); })
        .StaticMethod("LogWarning", [](const std::string& message) { Debug::LogWarning(message); })
        .StaticMethod("LogError", [](const std::string& message) { Debug::LogError(message); })
        .End();

    // SystemInfo: the device's graphics and processor figures (read).
    engine.Class<SystemInfo>("SystemInfo")
        .StaticProperty("graphicsDeviceType", &SystemInfo::graphicsDeviceType)
        .StaticProperty("processorCount", &SystemInfo::processorCount)
        .StaticProperty("processorFrequency", &SystemInfo::processorFrequency)
        .StaticProperty("systemMemorySize", &SystemInfo::systemMemorySize)
        .StaticProperty("graphicsShaderLevel", &SystemInfo::graphicsShaderLevel)
        .StaticProperty("supportsInstancing", &SystemInfo::supportsInstancing)
        .StaticProperty("supportsShadows", &SystemInfo::supportsShadows)
        .StaticProperty("supportsImageEffects", &SystemInfo::supportsImageEffects)
        .StaticProperty("deviceModel", &SystemInfo::deviceModel)
        .StaticProperty("deviceName", &SystemInfo::deviceName)
        .StaticProperty("operatingSystem", &SystemInfo::operatingSystem)
        .StaticProperty("deviceUniqueIdentifier", &SystemInfo::deviceUniqueIdentifier)
        .End();

    // RenderSettings: fog, fogColor, fogDensity, ambientLight (rw).
    engine.Class<RenderSettings>("RenderSettings")
        .StaticProperty("fog", &RenderSettings::fog, &RenderSettings::SetFog)
        .StaticProperty("fogColor", &RenderSettings::fogColor, &RenderSettings::SetFogColor)
        .StaticProperty("fogDensity", &RenderSettings::fogDensity, &RenderSettings::SetFogDensity)
        .StaticProperty("ambientLight", &RenderSettings::ambientLight,
                        &RenderSettings::SetAmbientLight)
        .End();

    // Input: GetKey, GetKeyDown, GetKeyUp (KeyCode); anyKey, mousePosition (r).
    engine.Class<Engine::Input::Input>("Input")
        .StaticMethod("GetKey", &Engine::Input::Input::GetKey)
        .StaticMethod("GetKeyDown", &Engine::Input::Input::GetKeyDown)
        .StaticMethod("GetKeyUp", &Engine::Input::Input::GetKeyUp)
        .StaticProperty("anyKey", &Engine::Input::Input::anyKey)
        .StaticProperty("mousePosition", &Engine::Input::Input::mousePosition)
        .End();
    // Input and KeyCode are written with their full path because Input is also the name of a
    // namespace inside Engine, so the bare word would mean the namespace and not the class.
    engine.Enum<Engine::Input::KeyCode>("KeyCode");

    // AudioListener: volume (rw, 0..1, over everything mixed), pause (rw, holds every source).
    engine.Class<AudioListener>("AudioListener")
        .StaticProperty("volume", &AudioListener::volume, &AudioListener::SetVolume)
        .StaticProperty("pause", &AudioListener::pause, &AudioListener::SetPause)
        .End();

    // QualitySettings: shadows (rw).
    engine.Class<QualitySettings>("QualitySettings")
        .StaticProperty("shadows", &QualitySettings::shadows, &QualitySettings::SetShadows)
        .End();

    // Here each name is paired with its value by hand. A new enumerator is not reachable by name
    // from scripts until it is added to its list, but its number is taken from the C++ constant
    // and never repeated here. SleepTimeout is opened as Enum<int> because its constants are used
    // as plain integers, the form in which Screen.sleepTimeout takes them.
    engine
        .Enum<RuntimePlatform>("RuntimePlatform",
                               {{"OSXEditor", RuntimePlatform::OSXEditor},
                                {"OSXPlayer", RuntimePlatform::OSXPlayer},
                                {"WindowsPlayer", RuntimePlatform::WindowsPlayer},
                                {"WindowsEditor", RuntimePlatform::WindowsEditor},
                                {"IPhonePlayer", RuntimePlatform::IPhonePlayer},
                                {"Android", RuntimePlatform::Android},
                                {"LinuxPlayer", RuntimePlatform::LinuxPlayer},
                                {"LinuxEditor", RuntimePlatform::LinuxEditor},
                                {"WebGLPlayer", RuntimePlatform::WebGLPlayer}})
        .Enum<Space>("Space", {{"World", Space::World}, {"Self", Space::Self}})
        .Enum<ScreenOrientation>("ScreenOrientation",
                                 {{"Portrait", ScreenOrientation::Portrait},
                                  {"PortraitUpsideDown", ScreenOrientation::PortraitUpsideDown},
                                  {"LandscapeLeft", ScreenOrientation::LandscapeLeft},
                                  {"LandscapeRight", ScreenOrientation::LandscapeRight},
                                  {"AutoRotation", ScreenOrientation::AutoRotation}})
        .Enum<ShadowQuality>("ShadowQuality", {{"Disable", ShadowQuality::Disable},
                                               {"HardOnly", ShadowQuality::HardOnly},
                                               {"All", ShadowQuality::All}})
        .Enum<GraphicsDeviceType>("GraphicsDeviceType",
                                  {{"Null", GraphicsDeviceType::Null},
                                   {"OpenGLES2", GraphicsDeviceType::OpenGLES2},
                                   {"OpenGLES3", GraphicsDeviceType::OpenGLES3},
                                   {"OpenGLCore", GraphicsDeviceType::OpenGLCore},
                                   {"Vulkan", GraphicsDeviceType::Vulkan},
                                   {"Metal", GraphicsDeviceType::Metal},
                                   {"Direct3D11", GraphicsDeviceType::Direct3D11}})
        .Enum<int>("SleepTimeout", {{"NeverSleep", SleepTimeout::NeverSleep},
                                    {"SystemSetting", SleepTimeout::SystemSetting}});
}

}  // namespace

// Call this once the state exists and before running scripts that use these modules. The order
// matters: OpenObjects supplies the base classes for everything after it apart from the static
// services and WebRequest, and OpenRendering supplies Renderer for SpriteMask in
// OpenSceneComponents. OpenMath depends on no other class and goes first. A failure in one of the
// calls leaves the later classes unopened.
void OpenEngineScriptExports(LuaState& state) {
    ModuleBuilder engine = state.Module("Engine");
    OpenMath(engine);
    OpenObjects(engine);
    OpenRendering(engine);
    OpenSceneComponents(engine);
    OpenStatics(engine);
    OpenUIWidgets(state);
    OpenWebRequests(state);
    // Scripts written against the engine's other name for scene objects.
    lua_State* L = state.L();
    // From here to the end the stack has to balance. The module table is pushed, the class lands
    // above it, lua_setfield takes the class off again, and the last pop removes the table.
    engine.PushTable();
    // Reads the entry that OpenObjects made, so it must come after that call; otherwise it would
    // find nil and the second name would not exist. Both names then hold the same Lua value and
    // not two registrations, so a class opened once serves scripts written either way.
    lua_getfield(L, -1, "GameObject");
    lua_setfield(L, -2, "SceneObject");
    lua_pop(L, 1);
}

}  // namespace Vorn::Script::Binding
