/*
 * Checks the WAV reader on files built in memory and on the seed files on disk. The same tones are
 * written in each supported format and must decode to the same 16-bit samples. The malformed cases
 * start from one small good file, patch it at fixed byte offsets and compare the full message,
 * including the offset where the reader gave up. Those offsets hold only while the good file keeps
 * its layout of a 12-byte RIFF header, a 16-byte fmt body and then the data chunk.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "base/Exceptions.h"
#include "engine/content/WavReader.h"
#include "support/WavFile.h"

namespace {

using Engine::AudioSamples;
using Engine::WavReader;
using VornTest::Wav;
using VornTest::WavFormat;

// Six values make six mono frames or three stereo frames, so the list suits both; an odd count
// would leave half a stereo frame. The ends of the range are included: 1.0 has no exact 16-bit
// value, and the nearest, 32767 / 32768, is about 0.00003 short, which the tolerance of 1/16000
// (0.00006) allows.
const std::vector<double> TONES = {0.0, 0.5, -0.5, 0.25, -1.0, 1.0};

struct FormatCase {
    const char* name;
    WavFormat format;
    // An 8-bit sample has steps of 1/128, about 0.008, hence the wider 1/100 in its row. The other
    // rows allow about two 16-bit steps.
    double tolerance;  // of a decoded sample against its tone
};

const FormatCase FORMATS[] = {
    {"8-bit PCM mono", {1, 8, 1, 8000}, 1.0 / 100},
    {"16-bit PCM mono", {1, 16, 1, 44100}, 1.0 / 16000},
    {"16-bit PCM stereo", {1, 16, 2, 48000}, 1.0 / 16000},
    {"24-bit PCM stereo", {1, 24, 2, 96000}, 1.0 / 16000},
    {"32-bit PCM mono", {1, 32, 1, 22050}, 1.0 / 16000},
    {"32-bit float mono", {3, 32, 1, 48000}, 1.0 / 16000},
    {"64-bit float stereo", {3, 64, 2, 11025}, 1.0 / 16000},
    {"extensible 16-bit PCM", {1, 16, 2, 44100, true}, 1.0 / 16000},
    {"extensible 32-bit float", {3, 32, 1, 32000, true}, 1.0 / 16000},
};

TEST(WavReader, DecodesEveryFormatToTheSameSamples) {
    for (const FormatCase& row : FORMATS) {
        AudioSamples samples = WavReader::Read(Wav(row.format, TONES), "tone.wav");
        EXPECT_EQ(samples.channels, row.format.channels) << row.name;
        EXPECT_EQ(samples.frequency, row.format.rate) << row.name;
        // The loop below indexes the decoded data by tone, so a wrong size has to stop the test
        // here. That also skips the remaining rows.
        ASSERT_EQ(samples.data.size(), TONES.size()) << row.name;
        for (std::size_t i = 0; i < TONES.size(); ++i)
            EXPECT_NEAR(samples.data[i] / 32768.0, TONES[i], row.tolerance)
                << row.name << ", sample " << i;
    }
}

// The fuzz seeds (tests/data/wav, made by make_seeds.py) are files the reader takes.
TEST(WavReader, TheFuzzSeedsDecode) {
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(VORN_TEST_DATA_DIR "/wav")) {
        if (entry.path().extension() != ".wav")
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
        std::string name = entry.path().filename().string();
        // The outer check reports an exception together with the file's name, so one bad seed does
        // not keep the others from being read.
        EXPECT_NO_THROW(EXPECT_GT(WavReader::Read(bytes, name).frameCount(), 0u) << name) << name;
        ++seen;
    }
    // Without this count an empty folder would pass. It has to change whenever a .wav seed is
    // added or removed.
    EXPECT_EQ(seen, 6);
}

TEST(WavReader, SkipsOtherChunksAndTheirPadding) {
    auto bytes = Wav({1, 16, 1, 48000}, {0.5, -0.5});
    // A LIST chunk of odd size (3 bytes and a pad byte) between fmt and data.
    std::vector<std::uint8_t> list = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
    // Offset 36 is where the fmt chunk ends: 12 bytes of RIFF header, 8 of chunk header and 16 of
    // body. The data chunk moves back by 12 bytes, and the RIFF size field stays as it was.
    bytes.insert(bytes.begin() + 36, list.begin(), list.end());
    AudioSamples samples = WavReader::Read(bytes, "padded.wav");
    ASSERT_EQ(samples.data.size(), 2u);
    // 0.5 * 32768 is exactly 16384. If the pad byte were not skipped, the next chunk header would
    // be read one byte too early and the data chunk would be missed.
    EXPECT_EQ(samples.data[0], 16384);
}

// One way to spoil the good file: damage edits the bytes in place and may also shorten them, and
// error is the complete message expected for it.
struct MalformedCase {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    const char* error;
};

// A 16-bit mono file of four samples: RIFF header 0..11, fmt chunk at 12 (its
// body at 20), data chunk at 36 (its samples at 44..51).
std::vector<std::uint8_t> Good() {
    return Wav({1, 16, 1, 48000}, {0.1, 0.2, 0.3, 0.4});
}

// Little-endian, as RIFF stores numbers: 0x1234 is written as 34 12. Both bytes must already
// exist, since the vector is not grown.
void Put16(std::vector<std::uint8_t>& b, std::size_t at, int v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The numbers in the messages follow from the 52-byte good file. A fmt size of 1000 finds 52 - 20
// = 32 bytes left, and a cut to 48 leaves 48 - 44 = 4 of the 8 sample bytes. Errors about the
// content of the fmt chunk give offset 20, its body, while errors about a chunk's place or order
// give the offset of its header. A cut to 40 leaves half a chunk header, which counts as no
// further chunk.
const MalformedCase MALFORMED[] = {
    {"empty", [](auto& b) { b.clear(); },
     "x.wav: the file ends inside the RIFF header (needs 12 bytes, 0 left) at offset 0."},
    {"not RIFF", [](auto& b) { b[0] = 'X'; }, "x.wav: not a WAV file (no \"RIFF\") at offset 0."},
    {"not WAVE", [](auto& b) { b[8] = 'A', b[9] = 'V', b[10] = 'I', b[11] = ' '; },
     "x.wav: not a WAV file (a RIFF file of type \"AVI \") at offset 8."},
    {"only the header", [](auto& b) { b.resize(12); }, "x.wav: no fmt chunk at offset 12."},
    {"no data chunk", [](auto& b) { b.resize(36); }, "x.wav: no data chunk at offset 36."},
    {"data before fmt", [](auto& b) { b[12] = 'd', b[13] = 'a', b[14] = 't', b[15] = 'a'; },
     "x.wav: the data chunk comes before the fmt chunk at offset 12."},
    {"fmt too short", [](auto& b) { Put32(b, 16, 14); },
     "x.wav: the fmt chunk is 14 bytes, fewer than 16 at offset 20."},
    {"fmt past the end", [](auto& b) { Put32(b, 16, 1000); },
     "x.wav: the file ends inside the fmt chunk (needs 1000 bytes, 32 left) at offset 20."},
    {"ADPCM", [](auto& b) { Put16(b, 20, 2); },
     "x.wav: the sample format 2 is neither PCM (1) nor float (3) at offset 20."},
    {"12-bit", [](auto& b) { Put16(b, 34, 12); },
     "x.wav: 12-bit PCM samples are not supported at offset 20."},
    {"three channels", [](auto& b) { Put16(b, 22, 3); },
     "x.wav: 3 channels (only mono and stereo play) at offset 20."},
    {"no channels", [](auto& b) { Put16(b, 22, 0); },
     "x.wav: 0 channels (only mono and stereo play) at offset 20."},
    {"rate 0", [](auto& b) { Put32(b, 24, 0); },
     "x.wav: the rate 0 Hz is outside 1000..192000 at offset 20."},
    {"rate 4 GHz", [](auto& b) { Put32(b, 24, 0xFFFFFFFF); },
     "x.wav: the rate 1073741824 Hz is outside 1000..192000 at offset 20."},
    {"wrong block size", [](auto& b) { Put16(b, 32, 4); },
     "x.wav: the block size 4 does not fit 1 channels of 16 bits at offset 20."},
    {"truncated samples", [](auto& b) { b.resize(48); },
     "x.wav: the file ends inside the data chunk (needs 8 bytes, 4 left) at offset 44."},
    {"data size of 4 GiB", [](auto& b) { Put32(b, 40, 0xFFFFFFF0); },
     "x.wav: the file ends inside the data chunk (needs 4294967280 bytes, 8 left) at offset 44."},
    {"half a frame", [](auto& b) { Put32(b, 40, 7); },
     "x.wav: the data chunk of 7 bytes is not whole frames of 2 at offset 36."},
    {"second fmt", [](auto& b) { b[36] = 'f', b[37] = 'm', b[38] = 't', b[39] = ' '; },
     "x.wav: a second fmt chunk at offset 36."},
    {"cut inside a chunk header", [](auto& b) { b.resize(40); },
     "x.wav: no data chunk at offset 36."},
};

TEST(WavReader, MalformedFilesGiveTheirError) {
    for (const MalformedCase& row : MALFORMED) {
        // Each row gets a new good file, so damage never adds up from row to row.
        auto bytes = Good();
        row.damage(bytes);
        try {
            WavReader::Read(bytes, "x.wav");
            // Reached only when the read returns normally, which means the damage went unnoticed.
            ADD_FAILURE() << row.name << ": no error";
        } catch (const Vorn::FormatException& e) {
            EXPECT_EQ(std::string(e.what()), row.error) << row.name;
        }
    }
}

TEST(WavReader, DecodedSizeIsBoundedBeforeAllocation) {
    // 8-bit samples double in size as they decode: 64 bytes of samples need 128.
    auto bytes = Wav({1, 8, 1, 8000}, std::vector<double>(64, 0.0));
    // The limit is inclusive: exactly 128 bytes pass, and the same file is refused at 127 below.
    EXPECT_EQ(WavReader::Read(bytes, "x.wav", 128).data.size(), 64u);
    try {
        WavReader::Read(bytes, "x.wav", 127);
        ADD_FAILURE() << "no error";
    } catch (const Vorn::FormatException& e) {
        EXPECT_EQ(std::string(e.what()),
                  "x.wav: 64 frames decode to more than the limit of 127 bytes at offset 36.");
    }
}

}  // namespace
