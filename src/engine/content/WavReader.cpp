/*
 * Walks the chunks of a WAV file held in memory and turns its first data chunk into interleaved
 * 16-bit samples. Read drives a Cursor over the bytes, hands the fmt chunk to ReadFormat, and then
 * converts each stored sample through Sample, with FromFloat for the float formats. The Cursor's
 * offset is the shared state: its reading methods do not check bounds, so Need or an equal length
 * check has to come before them. A fmt chunk must precede the data chunk, because the sample
 * layout comes from it.
 */
#include "engine/content/WavReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "base/Exceptions.h"

namespace Engine {

namespace {

constexpr std::uint16_t FORMAT_PCM = 1;
constexpr std::uint16_t FORMAT_FLOAT = 3;
constexpr std::uint16_t FORMAT_EXTENSIBLE = 0xFFFE;

struct Format {
    std::uint16_t code = 0;
    int channels = 0;
    int frequency = 0;
    int blockAlign = 0;
    int bits = 0;
};

// A forward reader of little-endian fields. It keeps a view of the bytes and a reference to the
// caller's name for the input, so both must outlive it. The offset must stay at or below the size,
// otherwise left() would wrap to a huge number and Need would accept anything.
class Cursor {
public:
    Cursor(std::span<const std::uint8_t> bytes, const std::string& what)
        : _bytes(bytes), _what(what) {}

    [[noreturn]] void Fail(const std::string& reason, std::size_t offset) const {
        throw Vorn::FormatException(_what + ": " + reason + " at offset " + std::to_string(offset) +
                                    ".");
    }
    std::size_t offset() const { return _offset; }
    std::size_t left() const { return _bytes.size() - _offset; }
    void Need(std::size_t count, const char* what) const {
        if (left() < count) {
            Fail(std::string("the file ends inside ") + what + " (needs " + std::to_string(count) +
                     " bytes, " + std::to_string(left()) + " left)",
                 _offset);
        }
    }
    // Each byte is widened to unsigned before its shift, because a byte of 0x80 or more shifted by
    // 24 would not fit a signed int. The bytes 44 AC 00 00 give 0xAC44, which is 44100.
    std::uint32_t U32() {
        std::uint32_t v = static_cast<std::uint32_t>(_bytes[_offset]) |
                          static_cast<std::uint32_t>(_bytes[_offset + 1]) << 8 |
                          static_cast<std::uint32_t>(_bytes[_offset + 2]) << 16 |
                          static_cast<std::uint32_t>(_bytes[_offset + 3]) << 24;
        _offset += 4;
        return v;
    }
    std::uint16_t U16() {
        auto v = static_cast<std::uint16_t>(_bytes[_offset] | _bytes[_offset + 1] << 8);
        _offset += 2;
        return v;
    }
    // Moves past the four bytes whether or not they match, so a caller that wants to report them
    // has to go back by offset, as Read does with TagText(8).
    bool Tag(const char (&tag)[5]) {
        bool same = std::memcmp(_bytes.data() + _offset, tag, 4) == 0;
        _offset += 4;
        return same;
    }
    // Makes a tag fit for an error message: bytes outside printable ASCII become '?'. It takes an
    // absolute position and leaves the offset alone.
    std::string TagText(std::size_t at) const {
        std::string text;
        for (std::size_t i = 0; i < 4; ++i) {
            char c = static_cast<char>(_bytes[at + i]);
            text += c >= 0x20 && c < 0x7F ? c : '?';
        }
        return text;
    }
    void Skip(std::size_t count) { _offset += count; }
    std::span<const std::uint8_t> Take(std::size_t count) {
        auto part = _bytes.subspan(_offset, count);
        _offset += count;
        return part;
    }

private:
    std::span<const std::uint8_t> _bytes;
    const std::string& _what;
    std::size_t _offset = 0;
};

// Expects the caller to have checked that `size` bytes are left, and consumes exactly that many,
// so the cursor ends at the end of the chunk. Errors point at the start of the chunk body, not at
// the faulty field.
Format ReadFormat(Cursor& cursor, std::size_t size) {
    std::size_t start = cursor.offset();
    if (size < 16)
        cursor.Fail("the fmt chunk is " + std::to_string(size) + " bytes, fewer than 16", start);
    Format format;
    format.code = cursor.U16();
    format.channels = cursor.U16();
    // Capped before the cast so that a rate above the int range cannot turn negative; the range
    // check below then judges the capped value.
    format.frequency = static_cast<int>(std::min<std::uint32_t>(cursor.U32(), 1u << 30));
    cursor.Skip(4);  // bytes per second: derived, and often wrong in the wild
    format.blockAlign = cursor.U16();
    format.bits = cursor.U16();
    if (format.code == FORMAT_EXTENSIBLE) {
        if (size < 40)
            cursor.Fail(
                "the extensible fmt chunk is " + std::to_string(size) + " bytes, fewer than 40",
                start);
        cursor.Skip(8);  // extension size, valid bits, channel mask
        // The sub-format GUID starts with the plain format code.
        format.code = cursor.U16();
        cursor.Skip(14);
        // The extension took 8 + 2 + 14 = 24 bytes beyond the basic 16. Subtracting them lets the
        // skip below serve both forms: a 40-byte chunk leaves 0 bytes to skip, a plain 18-byte one
        // leaves 2.
        size -= 24;
    }
    cursor.Skip(size - 16);
    if (format.code != FORMAT_PCM && format.code != FORMAT_FLOAT)
        cursor.Fail("the sample format " + std::to_string(format.code) +
                        " is neither PCM (1) nor float (3)",
                    start);
    bool pcmBits = format.code == FORMAT_PCM && (format.bits == 8 || format.bits == 16 ||
                                                 format.bits == 24 || format.bits == 32);
    bool floatBits = format.code == FORMAT_FLOAT && (format.bits == 32 || format.bits == 64);
    if (!pcmBits && !floatBits)
        cursor.Fail(std::to_string(format.bits) + "-bit " +
                        (format.code == FORMAT_PCM ? "PCM" : "float") +
                        " samples are not supported",
                    start);
    if (format.channels < 1 || format.channels > AudioSamples::MAX_CHANNELS)
        cursor.Fail(std::to_string(format.channels) + " channels (only mono and stereo play)",
                    start);
    if (format.frequency < AudioSamples::MIN_FREQUENCY ||
        format.frequency > AudioSamples::MAX_FREQUENCY)
        cursor.Fail("the rate " + std::to_string(format.frequency) + " Hz is outside " +
                        std::to_string(AudioSamples::MIN_FREQUENCY) + ".." +
                        std::to_string(AudioSamples::MAX_FREQUENCY),
                    start);
    // For 16-bit stereo this must be 2 * 16 / 8 = 4. With the channel and bit checks above it also
    // guarantees a block size of at least 1, which Read divides by.
    if (format.blockAlign != format.channels * format.bits / 8)
        cursor.Fail("the block size " + std::to_string(format.blockAlign) + " does not fit " +
                        std::to_string(format.channels) + " channels of " +
                        std::to_string(format.bits) + " bits",
                    start);
    return format;
}

// Maps -1..1 to -32767..32767, so -32768 is not produced; 0.5 becomes 16384 after rounding.
// Infinities and louder values are clamped, while NaN would pass through the clamp and has no
// meaningful rounding, hence the separate test.
std::int16_t FromFloat(double v) {
    if (!(v == v))  // NaN
        return 0;
    return static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32767.0));
}

// Converts one little-endian sample at `p`, which must have bits / 8 readable bytes. Wider
// integers keep their top 16 bits and drop the rest without rounding, so 24-bit 0x123456 becomes
// 0x1234.
std::int16_t Sample(const std::uint8_t* p, const Format& format) {
    switch (format.bits) {
        case 8:
            // 8-bit samples are unsigned with silence at 128: 0 gives -32768, 128 gives 0 and 255
            // gives 32512.
            return static_cast<std::int16_t>((p[0] - 128) * 256);
        case 16:
            return static_cast<std::int16_t>(p[0] | p[1] << 8);
        case 24:
            return static_cast<std::int16_t>(p[1] | p[2] << 8);
        case 32:
            if (format.code == FORMAT_PCM)
                return static_cast<std::int16_t>(p[2] | p[3] << 8);
            {
                // The bits are assembled by value and then copied into the float, so the result
                // does not depend on the host's byte order or on the alignment of `p`.
                std::uint32_t bits =
                    static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                    static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
                float v;
                std::memcpy(&v, &bits, sizeof v);
                return FromFloat(v);
            }
        // Only 64-bit float arrives here, since ReadFormat refuses other sizes. The loop starts at
        // byte 7 because that is the most significant one.
        default: {
            std::uint64_t bits = 0;
            for (int i = 7; i >= 0; --i)
                bits = bits << 8 | p[i];
            double v;
            std::memcpy(&v, &bits, sizeof v);
            return FromFloat(v);
        }
    }
}

}  // namespace

AudioSamples WavReader::Read(std::span<const std::uint8_t> bytes, const std::string& what,
                             std::size_t maxDecodedBytes) {
    Cursor cursor(bytes, what);
    cursor.Need(12, "the RIFF header");
    if (!cursor.Tag("RIFF"))
        cursor.Fail("not a WAV file (no \"RIFF\")", 0);
    cursor.Skip(4);  // the RIFF size: the chunks below are checked one by one instead
    if (!cursor.Tag("WAVE"))
        cursor.Fail("not a WAV file (a RIFF file of type \"" + cursor.TagText(8) + "\")", 8);

    std::optional<Format> format;
    while (true) {
        // A chunk header is a 4-byte tag and a 4-byte size. Running out here means no data chunk
        // was found, and the message names the first chunk that is missing.
        if (cursor.left() < 8)
            cursor.Fail(format ? "no data chunk" : "no fmt chunk", cursor.offset());
        std::size_t at = cursor.offset();
        // The cleaned text is good enough to compare, as neither "fmt " nor "data" contains the
        // '?' that replaces odd bytes.
        std::string tag = cursor.TagText(at);
        cursor.Skip(4);
        std::size_t size = cursor.U32();
        if (tag == "fmt ") {
            if (format)
                cursor.Fail("a second fmt chunk", at);
            cursor.Need(size, "the fmt chunk");
            format = ReadFormat(cursor, size);
        } else if (tag == "data") {
            if (!format)
                cursor.Fail("the data chunk comes before the fmt chunk", at);
            cursor.Need(size, "the data chunk");
            // Whole frames make the sample count exact: 8 bytes of 16-bit stereo are 2 frames and
            // 4 samples, so the loop below reads all 8 bytes and no more.
            if (size % static_cast<std::size_t>(format->blockAlign) != 0)
                cursor.Fail("the data chunk of " + std::to_string(size) +
                                " bytes is not whole frames of " +
                                std::to_string(format->blockAlign),
                            at);
            std::size_t frames = size / static_cast<std::size_t>(format->blockAlign);
            if (frames > AudioSamples::MaxFrames(format->channels, maxDecodedBytes))
                cursor.Fail(std::to_string(frames) + " frames decode to more than the limit of " +
                                std::to_string(maxDecodedBytes) + " bytes",
                            at);
            AudioSamples samples;
            samples.channels = format->channels;
            samples.frequency = format->frequency;
            samples.data.resize(frames * static_cast<std::size_t>(format->channels));
            auto data = cursor.Take(size);
            std::size_t step = static_cast<std::size_t>(format->bits / 8);
            // `i` counts samples across the channels, not frames. In 16-bit stereo, i = 3 reads
            // byte 6, the second channel of the second frame.
            for (std::size_t i = 0; i < samples.data.size(); ++i)
                samples.data[i] = Sample(data.data() + i * step, *format);
            return samples;
        } else {
            // Unknown chunks are skipped, but their size is still checked first, so the offset
            // cannot run past the end.
            cursor.Need(size, ("the \"" + tag + "\" chunk").c_str());
            cursor.Skip(size);
        }
        // Chunks are padded to an even size; a file may end right after the last one.
        if (size % 2 == 1 && cursor.left() > 0)
            cursor.Skip(1);
    }
}

}  // namespace Engine
