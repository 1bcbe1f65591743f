/*
 * Checks how the pools round a requested size to a size class, what length and which stored array
 * they hand out for it, and how a ByteBuffer moves its length and read position. The array tests
 * start from the class arithmetic and go on to array lengths, order of reuse and the size of the
 * class table, where the same arithmetic returns. The buffer tests cover pooled capacities, then
 * reading, compacting and bounds on single buffers. No test shares a pool or buffer with another.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "base/Exceptions.h"
#include "network/ByteArrayPool.h"
#include "network/ByteBuffer.h"
#include "network/ByteBufferPool.h"
#include "network/ConcurrentByteArrayPool.h"

using Vorn::ByteBuffer;
using Vorn::Framework::ByteArrayPool;
using Vorn::Framework::ByteArraySizeClass;
using Vorn::Framework::ConcurrentByteArrayPool;
using Vorn::Framework::Network::ByteBufferPool;

// Below 1024 the class is the bit length less 4, but at least 0: 16 has five bits and gives 1,
// 1023 has ten and gives 6. From 1024 on, each further 1024 bytes adds one class, so 2048 gives 8
// and 3072 gives 9.
TEST(ByteArrayPools, SizeClassesFollowBitLengthThenSteps) {
    struct Case {
        int32_t count, sizeClass;
    } cases[] = {{0, 0},    {15, 0},   {16, 1},   {31, 1},   {32, 2},   {1023, 6},
                 {1024, 7}, {2047, 7}, {2048, 8}, {3071, 8}, {3072, 9}, {4095, 9}};
    for (const auto& c : cases) {
        EXPECT_EQ(ByteArraySizeClass(c.count, 4, 10), c.sizeClass) << "count " << c.count;
    }
}

// The plain pool goes on doubling through class 10, so 4096 gets 16383 bytes there, while the
// concurrent pool gives 5 * 1024 - 1 = 5119. From class 11 both count in steps: 5120 gives 6 *
// 1024 - 1 = 6143.
TEST(ByteArrayPools, ArraysHoldTheLargestCountOfTheirClass) {
    struct Case {
        int32_t count;
        std::size_t plain, concurrent;
    } cases[] = {{0, 15, 15},        {15, 15, 15},        {16, 31, 31},
                 {1000, 1023, 1023}, {1024, 2047, 2047},  {2048, 4095, 3071},
                 {3072, 8191, 4095}, {4096, 16383, 5119}, {5120, 6143, 6143}};
    ByteArrayPool plain;
    ConcurrentByteArrayPool concurrent(1048576);
    for (const auto& c : cases) {
        EXPECT_EQ(plain.GetByteArray(c.count).size(), c.plain) << "plain, count " << c.count;
        EXPECT_EQ(concurrent.GetByteArray(c.count).size(), c.concurrent)
            << "concurrent, count " << c.count;
    }
}

// 100 and 70 both have seven bits and so share class 3; the smaller request can therefore be
// served by the returned arrays, and the mark in byte 0 tells which one came back.
TEST(ByteArrayPools, ReturnedArraysAreReusedInTheirOrder) {
    ByteArrayPool plain;
    auto a = plain.GetByteArray(100);
    auto b = plain.GetByteArray(100);
    a[0] = 1;
    b[0] = 2;
    plain.ReturnByteArray(std::move(a));
    plain.ReturnByteArray(std::move(b));
    EXPECT_EQ(plain.GetByteArray(70)[0], 2) << "stack: last in, first out; not cleared";
    EXPECT_EQ(plain.GetByteArray(70)[0], 1);

    ConcurrentByteArrayPool concurrent(4096);
    auto c = concurrent.GetByteArray(100);
    auto d = concurrent.GetByteArray(100);
    c[0] = 1;
    d[0] = 2;
    concurrent.ReturnByteArray(std::move(c));
    concurrent.ReturnByteArray(std::move(d));
    EXPECT_EQ(concurrent.GetByteArray(70)[0], 1) << "queue: first in, first out";
    EXPECT_EQ(concurrent.GetByteArray(70)[0], 2);
}

TEST(ByteArrayPools, StepSizeOfThePlainPool) {
    EXPECT_EQ(ByteArrayPool().MaxStepSize(), 10);
    EXPECT_EQ(ByteArrayPool(4).MaxStepSize(), 10);
    EXPECT_EQ(ByteArrayPool(5).MaxStepSize(), 5);
    EXPECT_EQ(ByteArrayPool(12).MaxStepSize(), 12);
}

// The table needs one slot more than the class of its maximum: 1024 is class 7, hence 8 slots. For
// 4194304 the step grows to 12 bits, which keeps the table at 1033 slots.
TEST(ByteArrayPools, ConcurrentPoolSizesItsClassTableFromItsMaximum) {
    struct Case {
        int32_t max, step, slots;
    } cases[] = {{1024, 10, 8}, {1048576, 10, 1031}, {4194304, 12, 1033}};
    for (const auto& c : cases) {
        ConcurrentByteArrayPool pool(c.max);
        EXPECT_EQ(pool.MaxStepSize(), c.step) << "max " << c.max;
        EXPECT_EQ(pool.ClassSlotCount(), c.slots) << "max " << c.max;
    }
    ConcurrentByteArrayPool pool(1024);
    EXPECT_NO_THROW(pool.GetByteArray(2047));
    // 2048 is class 8, one past the last slot of this table, while 2047 still falls in class 7.
    EXPECT_THROW(pool.GetByteArray(2048), Vorn::IndexOutOfRangeException);
}

TEST(ByteArrayPools, ConcurrentPoolServesManyThreads) {
    ConcurrentByteArrayPool pool(65536);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&pool, t] {
            for (int i = 0; i < 2000; ++i) {
                int32_t count = (i * 131 + t) % 65536;
                auto array = pool.GetByteArray(count);
                ASSERT_GE(array.size(), static_cast<std::size_t>(count));
                pool.ReturnByteArray(std::move(array));
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
}

// The capacity is two to the power of the bit length plus one, and at least 16: 100 has seven bits
// and gives 256, 255 has eight and gives 512.
TEST(ByteBufferPool, CapacitiesArePowersOfTwoAboveTheSize) {
    struct Case {
        int32_t size, capacity;
    } cases[] = {{0, 16}, {-3, 16}, {7, 16}, {8, 32}, {100, 256}, {255, 512}, {256, 1024}};
    ByteBufferPool pool;
    for (const auto& c : cases) {
        EXPECT_EQ(pool.GetBuffer(c.size)->Capacity(), c.capacity) << "size " << c.size;
    }
}

TEST(ByteBufferPool, ReturnedBufferIsClearedAndServesTheSizesBelowItsCapacity) {
    ByteBufferPool pool;
    auto buffer = pool.GetBuffer(100);  // capacity 256
    buffer->PushByte(9);
    ByteBuffer* raw = buffer.get();
    pool.ReturnBuffer(std::move(buffer));
    auto again = pool.GetBuffer(200);  // class of 128..255
    // A new buffer for 200 would hold 512 bytes. The same pointer shows that a returned buffer is
    // filed by its capacity, so 256 bytes serve this class too.
    EXPECT_EQ(again.get(), raw);
    EXPECT_EQ(again->Length(), 0);
    EXPECT_EQ(again->Buffer()[0], 0);
}

TEST(ByteBuffer, PushReadAndCompact) {
    ByteBuffer buffer(8);
    buffer.PushByte(1);
    buffer.PushBytes({2, 3, 4});
    buffer.PushBytes({5, 6, 7}, 2);
    EXPECT_EQ(buffer.Length(), 6);
    EXPECT_EQ(buffer.Read(), 1);
    EXPECT_EQ(buffer.Read(2), (std::vector<uint8_t>{2, 3}));
    EXPECT_EQ(buffer.Positon(), 3);
    EXPECT_EQ(buffer.DistToEnd(), 3);
    // Moves the unread bytes 4, 5 and 6 to the front, so the length falls from 6 to 3.
    buffer.Compact();
    EXPECT_EQ(buffer.Positon(), 0);
    EXPECT_EQ(buffer.Length(), 3);
    EXPECT_EQ(buffer.Read(3), (std::vector<uint8_t>{4, 5, 6}));
    buffer.Compact();  // nothing unread: cleared
    EXPECT_EQ(buffer.Length(), 0);
    EXPECT_EQ(buffer.Capacity(), 8);
}

TEST(ByteBuffer, WritingPastTheStorageIsAnIndexError) {
    ByteBuffer buffer(2);
    buffer.PushBytes({1, 2});
    EXPECT_THROW(buffer.PushByte(3), Vorn::IndexOutOfRangeException);
    EXPECT_THROW(buffer.PushBytes({3}), Vorn::IndexOutOfRangeException);
    EXPECT_EQ(buffer.Length(), 2);
}

TEST(ByteBuffer, TakesAnArrayAsItsStorage) {
    ByteBuffer buffer(std::vector<uint8_t>{7, 8, 9});
    EXPECT_EQ(buffer.Length(), 3);
    EXPECT_EQ(buffer.Capacity(), 3);
    EXPECT_EQ(buffer.Positon(), 0);
    EXPECT_EQ(buffer.Read(), 7);
}

TEST(ByteBuffer, EndOnlyPastTheLength) {
    ByteBuffer buffer(std::vector<uint8_t>{1, 2});
    buffer.SetPositon(2);
    EXPECT_FALSE(buffer.End());
    // Seek is relative: it takes the position from 2 to 3, past the length of 2.
    buffer.Seek(1);
    EXPECT_TRUE(buffer.End());
}
