// Feeds arbitrary bytes to the MS-NRBF reader and the setting records' mapping.
// The only acceptable failures are the format and cast errors; anything else
// (a crash, a hang, another exception) is a finding.
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/Exceptions.h"
#include "settings/SettingSerializer.h"
#include "settings/nrbf/NrbfReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> bytes(data, size);
    try {
        Vorn::Core::Nrbf::NrbfReader::Read(bytes);
    } catch (const Vorn::FormatException&) {
        return 0;
    }
    try {
        auto record = Vorn::Core::SettingSerializer::Read(bytes);
        // What we read must write and read back to the same content.
        auto again =
            Vorn::Core::SettingSerializer::Read(Vorn::Core::SettingSerializer::Write(record));
        if (!(again == record))
            __builtin_trap();
    } catch (const Vorn::FormatException&) {
    } catch (const Vorn::InvalidCastException&) {
    }
    return 0;
}
