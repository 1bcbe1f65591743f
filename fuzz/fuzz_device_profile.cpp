// A JSON device profile as `vorn run --device` reads it: refused with an
// exception or applied, never a crash.
#include <cstdint>
#include <exception>
#include <string>

#include "engine/DeviceProfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        Engine::DeviceProfile::Apply(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const std::exception&) {
    }
    return 0;
}
