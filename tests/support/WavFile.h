/*
 * Builds a complete WAV file in memory from a format description and samples given as doubles. The
 * samples are encoded first and the fmt chunk second, because the RIFF header in front of them
 * needs both sizes. Multi-byte numbers go through one little-endian writer, so the result does not
 * depend on the machine's byte order.
 */
#pragma once

// WAV files made in the test, so that every format fixture says what it holds.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace VornTest {

struct WavFormat {
    std::uint16_t code = 1;  // 1 PCM, 3 float
    int bits = 16;
    int channels = 1;
    int rate = 48000;
    bool extensible = false;  // the 40-byte header with the code in its sub-format
};

inline void PutLE(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

inline void PutTag(std::vector<std::uint8_t>& out, const char* tag) {
    out.insert(out.end(), tag, tag + 4);
}

// A whole file of `samples` (interleaved, each in -1..1) in `format`.
inline std::vector<std::uint8_t> Wav(const WavFormat& format, const std::vector<double>& samples) {
    std::vector<std::uint8_t> data;
    for (double v : samples) {
        if (format.code == 3 && format.bits == 32) {
            float f = static_cast<float>(v);
            std::uint32_t bits;
            std::memcpy(&bits, &f, 4);
            PutLE(data, bits, 4);
        } else if (format.code == 3) {
            std::uint64_t bits;
            std::memcpy(&bits, &v, 8);
            PutLE(data, bits, 8);
        } else if (format.bits == 8) {
            // Eight-bit samples are unsigned around 128: -1 gives 1, 0 gives 128 and 1 gives 255.
            data.push_back(static_cast<std::uint8_t>(std::lround(v * 127) + 128));
        } else {
            // At 16 bits full scale is 32767, so -1 gives -32767. The unsigned cast keeps the
            // two's complement bits, of which PutLE writes the low ones.
            double full = std::ldexp(1.0, format.bits - 1) - 1;
            PutLE(data, static_cast<std::uint64_t>(std::llround(v * full)), format.bits / 8);
        }
    }
    std::vector<std::uint8_t> fmt;
    PutLE(fmt, format.extensible ? 0xFFFE : format.code, 2);
    PutLE(fmt, static_cast<std::uint64_t>(format.channels), 2);
    PutLE(fmt, static_cast<std::uint64_t>(format.rate), 4);
    int block = format.channels * format.bits / 8;
    PutLE(fmt, static_cast<std::uint64_t>(format.rate * block), 4);
    PutLE(fmt, static_cast<std::uint64_t>(block), 2);
    PutLE(fmt, static_cast<std::uint64_t>(format.bits), 2);
    if (format.extensible) {
        // The extension's 22 bytes are 2 for valid bits, 4 for the speaker mask and 16 for the
        // sub-format, made of the code and the fixed bytes below.
        PutLE(fmt, 22, 2);
        PutLE(fmt, static_cast<std::uint64_t>(format.bits), 2);
        PutLE(fmt, format.channels == 2 ? 3 : 4, 4);
        PutLE(fmt, format.code, 2);
        const std::uint8_t rest[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                       0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        fmt.insert(fmt.end(), rest, rest + 14);
    }
    std::vector<std::uint8_t> out;
    PutTag(out, "RIFF");
    // Counts what follows this field: a 16-byte fmt chunk and 4 data bytes give 4 + 8 + 16 + 8 + 4
    // = 40.
    PutLE(out, 4 + 8 + fmt.size() + 8 + data.size(), 4);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    PutLE(out, fmt.size(), 4);
    out.insert(out.end(), fmt.begin(), fmt.end());
    PutTag(out, "data");
    PutLE(out, data.size(), 4);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

}  // namespace VornTest
