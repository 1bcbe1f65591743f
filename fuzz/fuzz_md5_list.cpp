// An update's file list (MD5Version.xml) as a server sends it: decoded or
// refused with an exception, and what decodes encodes again.
#include <cstdint>
#include <exception>
#include <string>

#include "update/MD5Manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        MD5FileDictionary files = MD5Manager::DecodeMD5VersionText(
            std::string(reinterpret_cast<const char*>(data), size));
        (void)MD5Manager::EncodeMD5Version(files);
    } catch (const std::exception&) {
    }
    return 0;
}
