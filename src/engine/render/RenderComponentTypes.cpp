/*
 * Tells the component registry which render components exist, under which names, and which of
 * their values can be reached as named fields. Each registration passes a callback that fills a
 * builder with pairs of getter and setter, so a field goes through the same methods as game code
 * does. Settings that are not listed, such as a particle system's emission rate, cannot be reached
 * through these entries. The strings are keys: renaming one breaks whatever looks it up.
 */
#include "engine/render/RenderComponentTypes.h"

#include <cstdint>

#include "engine/content/ComponentRegistry.h"
#include "engine/render/Animation.h"
#include "engine/render/Animator.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteMask.h"

namespace Engine {

void RegisterRenderComponentTypes(ComponentRegistry& registry) {
    // Field names match the getters here, but they are separate strings, so renaming a method does
    // not rename its field.
    registry.TryRegister<Camera>("Camera", [](ComponentTypeBuilder<Camera>& b) {
        b.Inherit<Behaviour>()
            .Field("orthographic", &Camera::orthographic, &Camera::SetOrthographic)
            .Field("orthographicSize", &Camera::orthographicSize, &Camera::SetOrthographicSize)
            .Field("fieldOfView", &Camera::fieldOfView, &Camera::SetFieldOfView)
            .Field("nearClipPlane", &Camera::nearClipPlane, &Camera::SetNearClipPlane)
            .Field("farClipPlane", &Camera::farClipPlane, &Camera::SetFarClipPlane)
            .Field("depth", &Camera::depth, &Camera::SetDepth)
            .Field("cullingMask", &Camera::cullingMask, &Camera::SetCullingMask)
            .Field("backgroundColor", &Camera::backgroundColor, &Camera::SetBackgroundColor)
            .Field("rect", &Camera::rect, &Camera::SetRect)
            .Field(CustomField<Camera, std::int64_t>(
                "clearFlags",
                [](const Camera& c) { return static_cast<std::int64_t>(c.clearFlags()); },
                [](Camera& c, const std::int64_t& v) {
                    // The flags travel as a 64-bit integer, and the cast checks nothing, so the
                    // number has to be one that CameraClearFlags defines.
                    c.SetClearFlags(static_cast<CameraClearFlags>(v));
                }));
    });
    registry.TryRegister<Animator>("Animator", [](ComponentTypeBuilder<Animator>& b) {
        b.Inherit<Behaviour>().Field("speed", &Animator::speed, &Animator::SetSpeed);
    });
    // The name equals what Light::TypeName returns; keep the two alike.
    registry.TryRegister<Light>("Light", [](ComponentTypeBuilder<Light>& b) {
        // The two enums go through EnumField, the other values through Field.
        b.Inherit<Behaviour>()
            .EnumField("type", &Light::type, &Light::SetType)
            .Field("color", &Light::color, &Light::SetColor)
            .Field("intensity", &Light::intensity, &Light::SetIntensity)
            .Field("range", &Light::range, &Light::SetRange)
            .EnumField("shadows", &Light::shadows, &Light::SetShadows)
            .Field("cullingMask", &Light::cullingMask, &Light::SetCullingMask);
    });
    // Because fields use the setters, a negative maxParticles arrives as 0. Lifetime, speed, size,
    // rate and shape have no field and keep their defaults unless code sets them.
    registry.TryRegister<ParticleSystem>(
        "ParticleSystem", [](ComponentTypeBuilder<ParticleSystem>& b) {
            b.Inherit<Behaviour>()
                .Field("duration", &ParticleSystem::duration, &ParticleSystem::SetDuration)
                .Field("loop", &ParticleSystem::loop, &ParticleSystem::SetLoop)
                .Field("simulationSpeed", &ParticleSystem::simulationSpeed,
                       &ParticleSystem::SetSimulationSpeed)
                .Field("maxParticles", &ParticleSystem::maxParticles,
                       &ParticleSystem::SetMaxParticles);
        });
    // The clip and its looping are the only values of its own that this entry lists.
    registry.TryRegister<Animation>("Animation", [](ComponentTypeBuilder<Animation>& b) {
        b.Inherit<Behaviour>()
            .Field("clip", &Animation::clip, &Animation::SetClip)
            .Field("loop", &Animation::loop, &Animation::SetLoop);
    });
    registry.TryRegister<SpriteMask>("SpriteMask", [](ComponentTypeBuilder<SpriteMask>& b) {
        // Has no Inherit call, unlike the entries above, and so lists "enabled" itself.
        b.Field("enabled", &SpriteMask::enabled, &SpriteMask::SetEnabled)
            .Field("sprite", &SpriteMask::sprite, &SpriteMask::SetSprite)
            .Field("alphaCutoff", &SpriteMask::alphaCutoff, &SpriteMask::SetAlphaCutoff);
    });
}

}  // namespace Engine
