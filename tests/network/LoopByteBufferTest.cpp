/*
 * Exercises a growing ring buffer of bytes: its sizes, its number format, its wrap-around and its
 * use by two threads. Writes advance one position and reads another, and several tests move both
 * forward so that content straddles the end of the storage. One byte of the capacity stays unused,
 * so a buffer of 8 holds 7, and a write that doesn't fit makes the storage grow. ReadAll empties
 * the buffer, so counts are checked before it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <numeric>
#include <thread>
#include <vector>

#include "base/Exceptions.h"
#include "network/BufferExceptions.h"
#include "network/LoopByteBuffer.h"

using Vorn::Core::BufferOutOfRangeException;
using Vorn::Core::LoopByteBuffer;

namespace {

std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
    std::vector<uint8_t> out;
    for (int v : values)
        out.push_back(static_cast<uint8_t>(v));
    return out;
}

// Drains the buffer: the vector is sized from Count() first, so the read asks for exactly what is
// there and leaves nothing behind.
std::vector<uint8_t> ReadAll(LoopByteBuffer& buffer) {
    std::vector<uint8_t> out(static_cast<std::size_t>(buffer.Count()));
    buffer.ReadBytes(out.data(), static_cast<int32_t>(out.size()));
    return out;
}

// Moves both positions to `offset` in an empty buffer, so the next write starts there.
void MoveTo(LoopByteBuffer& buffer, int32_t offset) {
    buffer.SeekWrite(offset);
    buffer.SeekRead(offset);
}

}  // namespace

TEST(LoopByteBuffer, SmallCapacitiesGetFourBytesAndHoldThree) {
    for (int32_t capacity : {-5, 0, 1, 4}) {
        LoopByteBuffer buffer(capacity);
        EXPECT_EQ(buffer.Capacity(), 4) << "capacity " << capacity;
        EXPECT_EQ(buffer.AviliableSize(), 3) << "capacity " << capacity;
        auto three = Bytes({1, 2, 3});
        buffer.WriteBytes(three.data(), 3);
        EXPECT_EQ(buffer.Capacity(), 4) << "capacity " << capacity;
        EXPECT_EQ(buffer.AviliableSize(), 0) << "capacity " << capacity;
        buffer.WriteBytes(three.data(), 1);
        EXPECT_GT(buffer.Capacity(), 4) << "capacity " << capacity;
        EXPECT_EQ(ReadAll(buffer), Bytes({1, 2, 3, 1})) << "capacity " << capacity;
    }
}

TEST(LoopByteBuffer, GrowsToAtLeastTwiceAndToWhatTheWriteNeeds) {
    struct Case {
        const char* name;
        int32_t capacity;
        int32_t write;
        // The old capacity plus the write plus one: 4 + 5 + 1 = 10 and 100 + 150 + 1 = 251, each
        // above twice the old capacity.
        int32_t expected;
    } cases[] = {
        {"five into four", 4, 5, 10},
        {"one over into four", 4, 4, 9},
        {"small write doubles", 100, 100, 201},
        {"doubling wins", 100, 150, 251},
        {"doubling wins over small", 1000, 1000, 2001},
    };
    for (const auto& c : cases) {
        LoopByteBuffer buffer(c.capacity);
        std::vector<uint8_t> data(static_cast<std::size_t>(c.write), 7);
        buffer.WriteBytes(data.data(), c.write);
        EXPECT_EQ(buffer.Capacity(), c.expected) << c.name;
        EXPECT_EQ(buffer.Count(), c.write) << c.name;
    }
    // Here doubling gives the larger number: the second write finds 39 bytes free for its 60, and
    // 200 beats 161.
    LoopByteBuffer buffer(100);
    std::vector<uint8_t> data(60, 1);
    buffer.WriteBytes(data.data(), 60);
    buffer.WriteBytes(data.data(), 60);
    EXPECT_EQ(buffer.Capacity(), 200) << "second write: max(100 + 60 + 1, 200)";
}

TEST(LoopByteBuffer, IntegersAreBigEndianInStorage) {
    LoopByteBuffer buffer(16);
    buffer.WriteInt(1);
    buffer.WriteShort(-2);
    buffer.WriteInt(-123456789);
    buffer.WriteShort(0x1234);
    EXPECT_EQ(buffer.Count(), 12);
    // The storage order, as raw bytes.
    LoopByteBuffer twin(16);
    // A second buffer with the same first two values, since ReadAll would use up the content that
    // the typed reads below still need.
    twin.WriteInt(1);
    twin.WriteShort(-2);
    EXPECT_EQ(ReadAll(twin), Bytes({0, 0, 0, 1, 0xFF, 0xFE}));
    EXPECT_EQ(buffer.ReadInt(), 1);
    EXPECT_EQ(buffer.ReadShort(), -2);
    EXPECT_EQ(buffer.ReadInt(), -123456789);
    EXPECT_EQ(buffer.ReadShort(), 0x1234);
    EXPECT_EQ(buffer.Count(), 0);
}

TEST(LoopByteBuffer, ValuesStraddlingTheEndReadBackUnchanged) {
    // On a capacity of 8 an int written at 5 occupies 5, 6, 7 and 0. Offsets 5 to 7 split it 3+1,
    // 2+2 and 1+3; offset 8 equals the capacity itself.
    for (int32_t offset = 5; offset <= 8; ++offset) {
        LoopByteBuffer buffer(8);
        MoveTo(buffer, offset);
        buffer.WriteInt(0x01020304);
        EXPECT_EQ(buffer.Capacity(), 8) << "offset " << offset;
        EXPECT_EQ(buffer.ReadInt(), 0x01020304) << "offset " << offset;
        MoveTo(buffer, 0);
        buffer.SeekWrite(7);
        buffer.SeekRead(7);
        buffer.WriteShort(-300);
        EXPECT_EQ(buffer.ReadShort(), -300) << "offset " << offset;
    }
    LoopByteBuffer buffer(10);
    MoveTo(buffer, 7);
    auto data = Bytes({1, 2, 3, 4, 5, 6});
    buffer.WriteBytes(data.data(), 6);
    std::vector<uint8_t> out(8, 0);
    // The 2 is where in the destination to begin, so out[0] and out[1] keep their zeros. The
    // source bytes lie at 7, 8, 9 and 0, 1, 2, so this one read covers two separate runs.
    buffer.ReadBytes(out.data(), 2, 6);
    EXPECT_EQ(out, Bytes({0, 0, 1, 2, 3, 4, 5, 6}));
}

TEST(LoopByteBuffer, GrowingWrappedContentMovesItToTheStartInOrder) {
    LoopByteBuffer buffer(8);
    MoveTo(buffer, 6);
    auto first = Bytes({1, 2, 3, 4, 5});  // wraps: 6, 7, 0, 1, 2
    buffer.WriteBytes(first.data(), 5);
    ASSERT_EQ(buffer.Count(), 5);
    auto second = Bytes({6, 7, 8, 9});  // needs more than the 2 free bytes
    buffer.WriteBytes(second.data(), 4);
    // 8 + 4 + 1 is 13, so doubling to 16 decides. Copying the storage as it lay would put 3, 4, 5
    // in front of 1, 2.
    EXPECT_EQ(buffer.Capacity(), 16);
    EXPECT_EQ(buffer.Count(), 9);
    EXPECT_EQ(ReadAll(buffer), Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(LoopByteBuffer, GrowingKeepsTheCount) {
    LoopByteBuffer buffer(8);
    MoveTo(buffer, 3);
    auto data = Bytes({1, 2, 3, 4, 5, 6});
    buffer.WriteBytes(data.data(), 6);
    EXPECT_EQ(buffer.Count(), 6);
    buffer.WriteBytes(data.data(), 2);
    EXPECT_EQ(buffer.Count(), 8);
    EXPECT_EQ(ReadAll(buffer), Bytes({1, 2, 3, 4, 5, 6, 1, 2}));
}

TEST(LoopByteBuffer, ShortReadsFailAndConsumeNothing) {
    LoopByteBuffer buffer(8);
    auto three = Bytes({1, 2, 3});
    buffer.WriteBytes(three.data(), 3);
    EXPECT_THROW(buffer.ReadInt(), BufferOutOfRangeException);
    EXPECT_EQ(buffer.Count(), 3);
    std::vector<uint8_t> out(4);
    try {
        // The message carries the number of bytes asked for, not the three on hand, and is checked
        // through the base exception type.
        buffer.ReadBytes(out.data(), 4);
        FAIL() << "expected a failure";
    } catch (const Vorn::SystemException& e) {
        EXPECT_STREQ(e.what(), "SeekReadBytes has not enough bytes 4");
    }
    EXPECT_EQ(buffer.Count(), 3);
    buffer.ReadBytes(out.data(), 2);
    EXPECT_THROW(buffer.ReadShort(), BufferOutOfRangeException);
    EXPECT_EQ(buffer.Count(), 1);
}

TEST(LoopByteBuffer, NonPositiveReadCountsDoNothing) {
    LoopByteBuffer buffer(8);
    // A null destination would crash if written to, so a count of 0 or -1 has to end the call
    // first. The 3 in the last call is the offset in the destination.
    EXPECT_NO_THROW(buffer.ReadBytes(nullptr, 0));
    EXPECT_NO_THROW(buffer.ReadBytes(nullptr, -1));
    EXPECT_NO_THROW(buffer.ReadBytes(nullptr, 3, -1));
    EXPECT_EQ(buffer.Count(), 0);
}

TEST(LoopByteBuffer, ResetDropsTheContent) {
    LoopByteBuffer buffer(8);
    buffer.WriteInt(5);
    buffer.Reset();
    EXPECT_EQ(buffer.Count(), 0);
    EXPECT_EQ(buffer.AviliableSize(), 7);
}

TEST(LoopByteBuffer, CountAndFreeSizeFollowThePositions) {
    LoopByteBuffer buffer(10);
    struct Case {
        // Count is write minus read, plus 10 when negative: 2 - 7 + 10 = 5. Free is 9 minus that.
        // Equal positions mean empty, which is why a full buffer stops one byte short, as with
        // read 9 and write 8.
        int32_t read, write, count, free;
    } cases[] = {{0, 0, 0, 9}, {2, 7, 5, 4}, {7, 2, 5, 4}, {9, 8, 9, 0}, {0, 9, 9, 0}};
    for (const auto& c : cases) {
        buffer.Reset();
        buffer.SeekWrite(c.write);
        buffer.SeekRead(c.read);
        EXPECT_EQ(buffer.Count(), c.count) << "read " << c.read << " write " << c.write;
        EXPECT_EQ(buffer.AviliableSize(), c.free) << "read " << c.read << " write " << c.write;
    }
}

// One thread writes frames of varying size (growing the storage now and then), the
// other reads them back; every byte arrives once and in order.
TEST(LoopByteBuffer, OneWriterAndOneReaderThreadMeetSafely) {
    LoopByteBuffer buffer(16);
    constexpr int kFrames = 20000;
    std::atomic<bool> failed{false};
    std::thread writer([&] {
        std::vector<uint8_t> body;
        for (int i = 0; i < kFrames; ++i) {
            // Sizes run from 0 to 299, so empty bodies and frames far beyond the initial 16 bytes
            // both occur. The low byte of i fills the body, which lets the reader recognise a byte
            // from a neighbouring frame.
            int32_t size = (i * 37) % 300;
            body.assign(static_cast<std::size_t>(size), static_cast<uint8_t>(i));
            buffer.WriteInt(size);
            buffer.WriteBytes(body.data(), size);
        }
    });
    std::vector<uint8_t> body;
    int frames = 0;
    while (frames < kFrames) {
        // ReadInt throws on fewer than four bytes, so the reader waits for the whole length, and
        // then for the whole body, before it reads.
        if (buffer.Count() < 4) {
            std::this_thread::yield();
            continue;
        }
        int32_t size = buffer.ReadInt();
        while (buffer.Count() < size)
            std::this_thread::yield();
        body.resize(static_cast<std::size_t>(size));
        buffer.ReadBytes(body.data(), size);
        if (size != (frames * 37) % 300)
            failed = true;
        for (uint8_t b : body) {
            if (b != static_cast<uint8_t>(frames))
                failed = true;
        }
        ++frames;
    }
    writer.join();
    EXPECT_FALSE(failed);
    EXPECT_EQ(buffer.Count(), 0);
}
