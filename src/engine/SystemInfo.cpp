/*
 * Fills a Values record from the Linux host and keeps the one process-wide copy that the static
 * getters read. The first call to Get, Set or Reset builds it by probing the host; Set then
 * replaces it whole, and Reset probes the host again. Get hands out a reference to that shared
 * record, so a later Set or Reset changes what an earlier caller sees through it.
 */
#include "engine/SystemInfo.h"

#include <unistd.h>

#include <fstream>
#include <thread>

namespace Engine {

namespace {

SystemInfo::Values HostValues() {
    SystemInfo::Values values;
    values.processorCount = static_cast<int>(std::thread::hardware_concurrency());
    long pages = sysconf(_SC_PHYS_PAGES);
    long pageSize = sysconf(_SC_PAGE_SIZE);
    // sysconf answers -1 for what it cannot tell, and the size then stays 0. The product is taken
    // in long long: 4194304 pages of 4096 bytes give 16384 MB.
    if (pages > 0 && pageSize > 0) {
        values.systemMemorySize =
            static_cast<int>(static_cast<long long>(pages) * pageSize / (1024 * 1024));
    }
    // The rated maximum stays put; the current clock of /proc/cpuinfo moves
    // with the load, and a run's device line should not.
    std::ifstream maxFrequency("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq");
    long kiloHertz = 0;
    // The value is in kHz, so 3600000 becomes 3600 MHz. A missing file fails the extraction and
    // leaves the work to /proc/cpuinfo.
    if (maxFrequency >> kiloHertz && kiloHertz > 0) {
        values.processorFrequency = static_cast<int>(kiloHertz / 1000);
        return values;
    }
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line)) {
        if (line.rfind("cpu MHz", 0) == 0) {
            auto colon = line.find(':');
            // atoi stops at the decimal point: "2400.123" gives 2400.
            if (colon != std::string::npos)
                values.processorFrequency = std::atoi(line.c_str() + colon + 1);
            break;
        }
    }
    return values;
}

SystemInfo::Values& Current() {
    static SystemInfo::Values values = HostValues();
    return values;
}

}  // namespace

const char* ToString(GraphicsDeviceType type) {
    switch (type) {
        case GraphicsDeviceType::Null:
            return "Null";
        case GraphicsDeviceType::OpenGLES2:
            return "OpenGLES2";
        case GraphicsDeviceType::OpenGLES3:
            return "OpenGLES3";
        case GraphicsDeviceType::OpenGLCore:
            return "OpenGLCore";
        case GraphicsDeviceType::Vulkan:
            return "Vulkan";
        case GraphicsDeviceType::Metal:
            return "Metal";
        case GraphicsDeviceType::Direct3D11:
            return "Direct3D11";
    }
    return "Null";
}

const SystemInfo::Values& SystemInfo::Get() {
    return Current();
}
void SystemInfo::Set(const Values& values) {
    Current() = values;
}
void SystemInfo::Reset() {
    Current() = HostValues();
}

}  // namespace Engine
