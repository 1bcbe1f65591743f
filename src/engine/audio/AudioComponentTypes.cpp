#include "engine/audio/AudioComponentTypes.h"

#include "engine/audio/AudioSource.h"
#include "engine/content/ComponentRegistry.h"

namespace Engine {

void RegisterAudioComponentTypes(ComponentRegistry& registry) {
    registry.TryRegister<AudioSource>("AudioSource", [](ComponentTypeBuilder<AudioSource>& b) {
        b.Inherit<Behaviour>()
            .Field("clip", &AudioSource::clip, &AudioSource::SetClip)
            .Field("clipLength", &AudioSource::clipLength, &AudioSource::SetClipLength)
            .Field("volume", &AudioSource::volume, &AudioSource::SetVolume)
            .Field("loop", &AudioSource::loop, &AudioSource::SetLoop);
    });
}

}  // namespace Engine
