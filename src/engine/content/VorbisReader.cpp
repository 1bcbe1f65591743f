#include "engine/content/VorbisReader.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "base/Exceptions.h"

namespace Engine {

namespace {

struct Memory {
    std::span<const std::uint8_t> bytes;
    std::size_t offset = 0;
};

std::size_t ReadMemory(void* out, std::size_t size, std::size_t count, void* source) {
    auto& memory = *static_cast<Memory*>(source);
    std::size_t wanted = size * count;
    std::size_t n = std::min(wanted, memory.bytes.size() - memory.offset);
    if (n > 0)
        std::memcpy(out, memory.bytes.data() + memory.offset, n);
    memory.offset += n;
    return size == 0 ? 0 : n / size;
}

int SeekMemory(void* source, ogg_int64_t offset, int whence) {
    auto& memory = *static_cast<Memory*>(source);
    ogg_int64_t base = whence == SEEK_SET   ? 0
                       : whence == SEEK_CUR ? static_cast<ogg_int64_t>(memory.offset)
                                            : static_cast<ogg_int64_t>(memory.bytes.size());
    ogg_int64_t target = base + offset;
    if (target < 0 || target > static_cast<ogg_int64_t>(memory.bytes.size()))
        return -1;
    memory.offset = static_cast<std::size_t>(target);
    return 0;
}

long TellMemory(void* source) {
    return static_cast<long>(static_cast<Memory*>(source)->offset);
}

const char* OpenError(int code) {
    switch (code) {
        case OV_ENOTVORBIS:
            return "not an Ogg Vorbis file";
        case OV_EVERSION:
            return "an unsupported Vorbis version";
        case OV_EBADHEADER:
            return "a corrupt Vorbis header";
        default:
            return "not a readable Ogg Vorbis stream (truncated or corrupt)";
    }
}

// The granule position (frames up to its end) of the last Ogg page in
// `bytes` when that page is whole and ends the stream; nothing otherwise. A
// file cut short loses that page, and libvorbisfile would play what is left
// as if it were all.
std::optional<std::int64_t> LastPageGranule(std::span<const std::uint8_t> bytes) {
    constexpr std::size_t HEADER = 27;
    constexpr std::uint8_t END_OF_STREAM = 0x04;
    for (std::size_t at = bytes.size() >= HEADER ? bytes.size() - HEADER + 1 : 0; at-- > 0;) {
        if (std::memcmp(bytes.data() + at, "OggS", 4) != 0)
            continue;
        std::size_t segments = bytes[at + 26];
        if (at + HEADER + segments > bytes.size())
            continue;
        std::size_t body = 0;
        for (std::size_t i = 0; i < segments; ++i)
            body += bytes[at + HEADER + i];
        // The capture pattern can also occur inside a page's data: only a
        // header whose page ends the file counts.
        if ((bytes[at + 5] & END_OF_STREAM) == 0 || at + HEADER + segments + body != bytes.size())
            continue;
        std::uint64_t granule = 0;
        for (int i = 7; i >= 0; --i)
            granule = granule << 8 | bytes[at + 6 + static_cast<std::size_t>(i)];
        return static_cast<std::int64_t>(granule);
    }
    return std::nullopt;
}

// Closes the decoder on every way out.
struct OpenFile {
    OggVorbis_File file{};
    ~OpenFile() { ov_clear(&file); }
};

}  // namespace

AudioSamples VorbisReader::Read(std::span<const std::uint8_t> bytes, const std::string& what,
                                std::size_t maxDecodedBytes) {
    auto fail = [&](const std::string& reason) -> AudioSamples {
        throw Vorn::FormatException(what + ": " + reason + ".");
    };
    Memory memory{bytes};
    ov_callbacks callbacks{ReadMemory, SeekMemory, nullptr, TellMemory};
    OpenFile open;
    if (int code = ov_open_callbacks(&memory, &open.file, nullptr, 0, callbacks); code < 0) {
        // ov_open_callbacks leaves nothing to clear when it fails.
        open.file = {};
        return fail(OpenError(code));
    }
    std::optional<std::int64_t> lastGranule = LastPageGranule(bytes);
    if (!lastGranule)
        return fail("the stream is truncated (its last page is missing or cut)");
    vorbis_info* info = ov_info(&open.file, -1);
    if (!info)
        return fail("no Vorbis stream");
    AudioSamples samples;
    samples.channels = info->channels;
    samples.frequency = static_cast<int>(std::min<long>(info->rate, 1L << 30));
    if (samples.channels < 1 || samples.channels > AudioSamples::MAX_CHANNELS)
        return fail(std::to_string(info->channels) + " channels (only mono and stereo play)");
    if (samples.frequency < AudioSamples::MIN_FREQUENCY ||
        samples.frequency > AudioSamples::MAX_FREQUENCY)
        return fail("the rate " + std::to_string(info->rate) + " Hz is outside " +
                    std::to_string(AudioSamples::MIN_FREQUENCY) + ".." +
                    std::to_string(AudioSamples::MAX_FREQUENCY));
    std::size_t maxFrames = AudioSamples::MaxFrames(samples.channels, maxDecodedBytes);
    std::string limit = "the limit of " + std::to_string(maxDecodedBytes) + " bytes";
    ogg_int64_t total = ov_pcm_total(&open.file, -1);
    if (total > static_cast<ogg_int64_t>(maxFrames))
        return fail(std::to_string(total) + " frames decode to more than " + limit);
    // Nothing is reserved from the declared length (a small file may claim the
    // whole limit): the samples grow with what actually decodes.
    std::size_t maxSamples = maxFrames * static_cast<std::size_t>(samples.channels);
    char buffer[8192];
    int section = 0;
    while (true) {
        long got = ov_read(&open.file, buffer, sizeof buffer, 0, 2, 1, &section);
        if (got == 0)
            break;
        if (got < 0)
            return fail(got == OV_HOLE ? "corrupt or missing data in the stream"
                                       : "a corrupt Vorbis stream");
        vorbis_info* part = ov_info(&open.file, section);
        if (!part || part->channels != samples.channels || part->rate != info->rate)
            return fail("a chained stream changes its channels or rate");
        std::size_t count = static_cast<std::size_t>(got) / sizeof(std::int16_t);
        if (samples.data.size() + count > maxSamples)
            return fail("the stream decodes to more than " + limit);
        std::size_t at = samples.data.size();
        samples.data.resize(at + count);
        std::memcpy(samples.data.data() + at, buffer, count * sizeof(std::int16_t));
    }
    // libvorbisfile drops pages whose checksum fails, and may end the stream
    // there, without a word; the stream then comes out shorter than its last
    // page says (for a single stream, whose granules count from its start).
    std::int64_t expected = ov_streams(&open.file) == 1 ? *lastGranule : total;
    if (samples.frameCount() != static_cast<std::size_t>(std::max<std::int64_t>(expected, 0)))
        return fail("corrupt or missing data in the stream (" +
                    std::to_string(samples.frameCount()) + " of " + std::to_string(expected) +
                    " frames decoded)");
    if (samples.data.empty())
        return fail("the stream holds no samples");
    return samples;
}

}  // namespace Engine
