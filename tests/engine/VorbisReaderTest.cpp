/*
 * Checks the Ogg Vorbis reader against clips that are encoded in memory. One test decodes short
 * sines and compares channels, rate, frame count and peak level with what was encoded. The other
 * damages a good clip in several ways and compares the whole error text, which starts with the
 * clip's name. ErrorOf turns a thrown format error into a string, so the table of damage can hold
 * plain text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "VorbisFile.h"
#include "base/Exceptions.h"
#include "engine/content/VorbisReader.h"

namespace {

using Engine::AudioSamples;
using Engine::VorbisReader;
using VornTest::EncodeSine;

// Channels are interleaved, so the walk starts at the channel's index and steps by the channel
// count: channel 1 of a stereo clip is items 1, 3, 5. Dividing by 32768 puts full scale at 1.0.
// Without samples the result is 0.
double Peak(const AudioSamples& samples, int channel) {
    double peak = 0;
    for (std::size_t i = static_cast<std::size_t>(channel); i < samples.data.size();
         i += static_cast<std::size_t>(samples.channels))
        peak = std::max(peak, std::abs(samples.data[i] / 32768.0));
    return peak;
}

struct SineCase {
    const char* name;
    int channels;
    int rate;
    int frames;
};

const SineCase SINES[] = {
    {"mono 44.1 kHz", 1, 44100, 11025},
    {"stereo 48 kHz", 2, 48000, 4800},
    {"mono 22.05 kHz, a few frames", 1, 22050, 100},
};

TEST(VorbisReader, DecodesEncodedSinesToTheirLengthAndLevel) {
    for (const SineCase& row : SINES) {
        auto bytes = EncodeSine(row.channels, row.rate, row.frames);
        AudioSamples samples = VorbisReader::Read(bytes, "sine.ogg");
        EXPECT_EQ(samples.channels, row.channels) << row.name;
        EXPECT_EQ(samples.frequency, row.rate) << row.name;
        EXPECT_EQ(samples.frameCount(), static_cast<std::size_t>(row.frames)) << row.name;
        if (row.frames >= 1000) {
            EXPECT_NEAR(Peak(samples, 0), 0.5, 0.05) << row.name;
        }
    }
}

// Only a FormatException becomes text; another exception type escapes and fails the test. A decode
// that succeeds gives "no error", which matches no row of the table.
std::string ErrorOf(const std::vector<std::uint8_t>& bytes, std::size_t limit) {
    try {
        VorbisReader::Read(bytes, "music/theme.ogg", limit);
    } catch (const Vorn::FormatException& e) {
        return e.what();
    }
    return "no error";
}

TEST(VorbisReader, DamagedStreamsGiveAnErrorNamingTheClip) {
    // Six seconds, so that the setup headers (a few KiB of codebooks) are a
    // small part and the damage below falls into sound data.
    const auto good = EncodeSine(1, 44100, 6 * 44100);
    const std::size_t noLimit = AudioSamples::MAX_DECODED_BYTES;
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::size_t limit;
        std::string error;
    };
    auto cut = good;
    cut.resize(good.size() * 2 / 3);
    auto headerOnly = good;
    headerOnly.resize(200);
    // XOR with a non-zero constant changes each of the 64 bytes. The caller has to keep at + 64
    // within the clip.
    auto damage = [&](std::size_t at) {
        auto bytes = good;
        for (std::size_t i = at; i < at + 64; ++i)
            bytes[i] ^= 0x5A;
        return bytes;
    };
    // The last row decodes to 264600 mono frames of two bytes, 529200 bytes, well over its limit
    // of 44100.
    const Case cases[] = {
        {"empty", {}, noLimit, "music/theme.ogg: not an Ogg Vorbis file."},
        {"a WAV file",
         {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'},
         noLimit,
         "music/theme.ogg: not an Ogg Vorbis file."},
        {"cut after two thirds", cut, noLimit,
         "music/theme.ogg: the stream is truncated (its last page is missing or cut)."},
        {"cut inside the headers", headerOnly, noLimit, "music/theme.ogg: not an Ogg Vorbis file."},
        // libvorbisfile skips the page whose checksum fails and stops there
        // without an error; only the length tells.
        {"bytes changed at a third", damage(good.size() / 3), noLimit,
         "music/theme.ogg: corrupt or missing data in the stream (140120 of 264600 frames "
         "decoded)."},
        // Here it notices the gap itself.
        {"bytes changed at two thirds", damage(good.size() * 2 / 3), noLimit,
         "music/theme.ogg: corrupt or missing data in the stream."},
        {"over the size limit", good, 44100,
         "music/theme.ogg: 264600 frames decode to more than the limit of 44100 bytes."},
    };
    for (const Case& row : cases)
        EXPECT_EQ(ErrorOf(row.bytes, row.limit), row.error) << row.name;
}

}  // namespace
