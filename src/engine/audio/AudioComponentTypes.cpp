/*
 * Registers AudioSource under its type name and describes it field by field on top of Behaviour.
 * Each name is paired with the getter and setter of AudioSource, so a value written through a
 * field passes the same setter that code calls.
 */
#include "engine/audio/AudioComponentTypes.h"

#include "engine/audio/AudioSource.h"
#include "engine/content/AudioClip.h"
#include "engine/content/ComponentRegistry.h"

namespace Engine {

void RegisterAudioComponentTypes(ComponentRegistry& registry) {
    registry.TryRegister<AudioSource>("AudioSource", [](ComponentTypeBuilder<AudioSource>& b) {
        b.Inherit<Behaviour>()
            .Field("clip", &AudioSource::clip, &AudioSource::SetClip)
            .Field("volume", &AudioSource::volume, &AudioSource::SetVolume)
            .Field("pitch", &AudioSource::pitch, &AudioSource::SetPitch)
            .Field("loop", &AudioSource::loop, &AudioSource::SetLoop)
            .Field("mute", &AudioSource::mute, &AudioSource::SetMute)
            .Field("playOnAwake", &AudioSource::playOnAwake, &AudioSource::SetPlayOnAwake);
    });
}

}  // namespace Engine
