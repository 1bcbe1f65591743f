// The WAV reader a sound asset's bytes reach; what decodes is made into a clip,
// as the asset layer does.
#include <cstdint>
#include <exception>
#include <memory>
#include <span>

#include "engine/content/AudioClip.h"
#include "engine/content/WavReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        Engine::AudioSamples samples =
            Engine::WavReader::Read(std::span<const std::uint8_t>(data, size), "fuzz.wav");
        auto clip = std::make_shared<Engine::AudioClip>("fuzz", std::move(samples));
        (void)clip->length();
    } catch (const std::exception&) {
        // Refused input is reported by an exception; only crashes are faults.
    }
    return 0;
}
