/*
 * Generates a sine wave and encodes it in memory as a complete Ogg Vorbis file. Samples go in by
 * chunks, come out of the encoder as packets, and are gathered into pages whose bytes are appended
 * to the result.
 */
#pragma once

// Ogg Vorbis fixtures made in the test with libvorbisenc, so that each says
// what it holds.

#include <gtest/gtest.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace VornTest {

constexpr double PI = 3.14159265358979323846;

// An Ogg Vorbis file of a 440 Hz sine at amplitude 0.5 (the right channel inverted), made with
// libvorbisenc (quality 0.4), so the fixture says what it holds.
inline std::vector<std::uint8_t> EncodeSine(int channels, int rate, int frames) {
    vorbis_info info;
    vorbis_info_init(&info);
    EXPECT_EQ(vorbis_encode_init_vbr(&info, channels, rate, 0.4f), 0);
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1);

    std::vector<std::uint8_t> out;
    auto append = [&](const ogg_page& page) {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    };
    ogg_packet header, commentPacket, codebooks;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentPacket, &codebooks);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentPacket);
    ogg_stream_packetin(&stream, &codebooks);
    ogg_page page;
    // Flushing closes the page after the three header packets, because the format requires audio
    // to start on a fresh page.
    while (ogg_stream_flush(&stream, &page) != 0)
        append(page);

    auto drain = [&] {
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                // This hands out only pages that are full enough; the rest waits for the final
                // flush.
                while (ogg_stream_pageout(&stream, &page) != 0)
                    append(page);
            }
        }
    };
    constexpr int CHUNK = 1024;
    for (int done = 0; done < frames; done += CHUNK) {
        int n = std::min(CHUNK, frames - done);
        float** buffer = vorbis_analysis_buffer(&dsp, n);
        for (int i = 0; i < n; ++i) {
            // Counting from done keeps the wave continuous across chunks.
            float v = static_cast<float>(0.5 * std::sin(2 * PI * 440 * (done + i) / rate));
            for (int c = 0; c < channels; ++c)
                buffer[c][i] = c == 0 ? v : -v;
        }
        vorbis_analysis_wrote(&dsp, n);
        drain();
    }
    // Writing zero samples marks the end of the stream, so the encoder releases its last blocks.
    vorbis_analysis_wrote(&dsp, 0);
    drain();
    while (ogg_stream_flush(&stream, &page) != 0)
        append(page);

    // Cleared in reverse order of setup, since the block depends on the dsp state and that on the
    // info.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

}  // namespace VornTest
