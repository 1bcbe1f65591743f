#pragma once

#include <cstdint>
#include <span>

#include "settings/nrbf/NrbfDocument.h"

// Decodes one MS-NRBF stream into a Document. The input is untrusted: every length,
// count and id is checked against the bytes left and the limits below before
// anything is allocated, references must resolve and nesting is bounded. Any fault
// raises FormatException "NRBF: <reason> at offset <n>.". Any thread.
namespace Vorn::Core::Nrbf {

struct ReaderLimits {
    // Records nested inside member values (inline classes and arrays).
    int maxDepth = 64;
    // Array elements over the whole stream: a null run costs a few bytes but
    // stands for many slots, so the bytes left do not bound it.
    std::int64_t maxTotalElements = 1 << 18;
};

class NrbfReader {
public:
    // Reads the stream up to its MessageEnd record; bytes after it are ignored.
    static Document Read(std::span<const std::uint8_t> bytes, const ReaderLimits& limits = {});
};

}  // namespace Vorn::Core::Nrbf
