/*
 * Checks a circular-array queue: growth, trimming, wrapping, copying out, argument errors and use
 * from several threads. Most cases build a queue, often with its head moved away from slot 0, run
 * one operation and compare capacity and contents in queue order. The wrapped layouts matter
 * because resizing or copying has to join two stretches of the array, which a queue starting at
 * slot 0 would never show.
 */
#include "core/CQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "base/Exceptions.h"

using Vorn::CQueue;

namespace {

// Empties the queue as it reads. Count and Dequeue are separate calls, so this suits only a queue
// that no other thread is using.
std::vector<int> Drain(CQueue<int>& queue) {
    std::vector<int> items;
    while (queue.Count() > 0) {
        items.push_back(queue.Dequeue());
    }
    return items;
}

// A queue whose head sits at `head` in an array of `capacity` slots, holding
// 1..count, so the tail wraps past the end when head + count > capacity.
std::unique_ptr<CQueue<int>> Wrapped(int capacity, int head, int count) {
    // Both head and count must stay within capacity, or the array grows and the layout is lost.
    // Wrapped(4, 3, 4) queues and removes three fillers, leaving the head at slot 3, then puts 1
    // in slot 3 and 2, 3, 4 in slots 0, 1, 2.
    auto queue = std::make_unique<CQueue<int>>(capacity);
    for (int i = 0; i < head; ++i) {
        // The filler -1 is never a real item, so a later search for it tells whether a freed slot
        // is still being matched.
        queue->Enqueue(-1);
    }
    for (int i = 0; i < head; ++i) {
        queue->Dequeue();
    }
    for (int i = 1; i <= count; ++i) {
        queue->Enqueue(i);
    }
    return queue;
}

}  // namespace

TEST(CQueue, GrowsByDoublingOrByFourFromEmpty) {
    struct Case {
        const char* name;
        int initialCapacity;  // -1: the constructor without arguments
        int items;
        int expectedCapacity;
    };
    // A full array grows to the larger of twice its size and its size plus four. From 3 that is 7,
    // since 6 is smaller; from 5 it is 10, since 9 is smaller. From 0, nine items pass through 4
    // and 8 to reach 16.
    const Case cases[] = {
        {"default ctor, first item", -1, 1, 4},     {"capacity 0, five items", 0, 5, 8},
        {"capacity 0, nine items", 0, 9, 16},       {"capacity 1 grows by four to 5", 1, 2, 5},
        {"capacity 3 grows by four to 7", 3, 4, 7}, {"capacity 5 doubles to 10", 5, 6, 10},
        {"exactly full does not grow", 4, 4, 4},
    };
    for (const auto& c : cases) {
        auto queue = c.initialCapacity < 0 ? std::make_unique<CQueue<int>>()
                                           : std::make_unique<CQueue<int>>(c.initialCapacity);
        for (int i = 0; i < c.items; ++i) {
            queue->Enqueue(i);
        }
        EXPECT_EQ(queue->Capacity(), c.expectedCapacity) << c.name;
        std::vector<int> expected;
        for (int i = 0; i < c.items; ++i) {
            expected.push_back(i);
        }
        EXPECT_EQ(Drain(*queue), expected) << c.name;
    }
}

TEST(CQueue, WrappedTailGrowsWithoutReordering) {
    auto queue = Wrapped(4, 3, 4);  // items in slots 3, 0, 1, 2
    // The index counts from the head, not from the start of the array, so element 0 is the item in
    // slot 3.
    EXPECT_EQ(queue->GetElement(0), 1);
    queue->Enqueue(5);  // full: grows to 8, items moved to the front in order
    EXPECT_EQ(queue->Capacity(), 8);
    EXPECT_EQ(queue->ToArray(), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(queue->GetElement(4), 5);
    EXPECT_EQ(queue->GetElement(5), 0) << "a slot past the items reads as cleared";
    EXPECT_EQ(Drain(*queue), (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST(CQueue, EmptyQueueOperationsFail) {
    CQueue<int> queue;
    // The unary plus turns each lambda into a plain function pointer, giving the braced list a
    // single element type to loop over.
    for (auto op : {+[](CQueue<int>& q) { q.Dequeue(); }, +[](CQueue<int>& q) { q.Peek(); }}) {
        try {
            op(queue);
            FAIL() << "expected EmptyQueue";
        } catch (const Vorn::InvalidOperationException& e) {
            EXPECT_STREQ(e.what(), "EmptyQueue");
        }
    }
    // A non-zero start value shows that a failed TryDequeue leaves the caller's variable
    // untouched.
    int item = 7;
    EXPECT_FALSE(queue.TryDequeue(item));
    EXPECT_EQ(item, 7);
}

TEST(CQueue, ConstructorsCheckArguments) {
    try {
        CQueue<int> queue(-1);
        FAIL() << "negative capacity accepted";
    } catch (const Vorn::ArgumentOutOfRangeException& e) {
        EXPECT_EQ(e.ParamName(), "capacity");
    }
    // Five items make the starting array of 4 double once, and the order survives that move.
    CQueue<int> fromCollection(std::vector<int>{4, 5, 6, 7, 8});
    EXPECT_EQ(fromCollection.Capacity(), 8) << "starts at 4 and grows like Enqueue";
    EXPECT_EQ(fromCollection.ToArray(), (std::vector<int>{4, 5, 6, 7, 8}));
}

TEST(CQueue, PeekContainsAndClear) {
    auto queue = Wrapped(4, 2, 3);
    EXPECT_EQ(queue->Peek(), 1);
    EXPECT_EQ(queue->Count(), 3);
    EXPECT_TRUE(queue->Contains(3));
    // The head is at slot 2, so the items fill slots 2, 3 and 0. Slot 1 held a filler and is free
    // now, and a search must not find that old value.
    EXPECT_FALSE(queue->Contains(-1)) << "dequeued slots are cleared, not matched";
    queue->Clear();
    EXPECT_EQ(queue->Count(), 0);
    EXPECT_EQ(queue->Capacity(), 4);
    // Clear keeps the array, so all four positions can still be read although the count is zero.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(queue->GetElement(i), 0) << "slot " << i << " cleared";
    }
    queue->Enqueue(9);
    EXPECT_EQ(queue->GetElement(0), 9) << "head restarts at slot 0";
}

TEST(CQueue, ContainsMatchesAbsentAgainstAbsentSlot) {
    CQueue<std::shared_ptr<int>> queue;
    // One item in an array of four leaves three empty slots that hold null pointers. Contains has
    // to stop at the item count, or it would report a null that nobody queued.
    queue.Enqueue(std::make_shared<int>(1));
    EXPECT_FALSE(queue.Contains(nullptr));
    queue.Enqueue(nullptr);
    EXPECT_TRUE(queue.Contains(nullptr));
}

TEST(CQueue, TrimExcessShrinksBelowNinetyPercent) {
    struct Case {
        int items;
        int expectedCapacity;
    };
    // Trimming happens only when the count is below nine tenths of the capacity. With 10 slots the
    // limit is 9, so 9 items keep the array while 8 shrink it to 8, and an empty queue drops to
    // capacity 0.
    const Case cases[] = {{10, 10}, {9, 10}, {8, 8}, {0, 0}};
    for (const auto& c : cases) {
        CQueue<int> queue(10);
        for (int i = 0; i < c.items; ++i) {
            queue.Enqueue(i);
        }
        queue.TrimExcess();
        EXPECT_EQ(queue.Capacity(), c.expectedCapacity) << c.items << " items";
        EXPECT_EQ(queue.Count(), c.items) << c.items << " items";
    }
    // Items lie in slots 8, 9, 0, 1 and 2, so the trim must unwrap them into the new array of
    // five.
    auto wrapped = Wrapped(10, 8, 5);
    wrapped->TrimExcess();
    EXPECT_EQ(wrapped->Capacity(), 5);
    wrapped->Enqueue(6);  // exactly full after the trim: the tail was 0
    EXPECT_EQ(wrapped->ToArray(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

TEST(CQueue, CopyToChecksPlaceAndKeepsOrder) {
    // Items lie in slots 3, 0 and 1, so a correct copy has to take the end of the array before its
    // beginning.
    auto queue = Wrapped(4, 3, 3);
    struct Case {
        const char* name;
        std::size_t arrayLength;
        int arrayIndex;
        const char* expectedError;  // null: copies
    };
    // An index equal to the length passes the range check and fails on space, while one beyond the
    // length fails on range. The last case has two free places for three items.
    const Case cases[] = {
        {"fits at 0", 3, 0, nullptr},
        {"fits at 2", 5, 2, nullptr},
        {"negative index", 5, -1, "arrayIndex"},
        {"index beyond length", 5, 6, "arrayIndex"},
        {"index at length with items left", 5, 5, "Argument_InvalidOffLen"},
        {"too few free places", 4, 2, "Argument_InvalidOffLen"},
    };
    for (const auto& c : cases) {
        std::vector<int> array(c.arrayLength, 0);
        try {
            queue->CopyTo(array, c.arrayIndex);
            ASSERT_EQ(c.expectedError, nullptr) << c.name << ": no error raised";
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(array[c.arrayIndex + i], i + 1) << c.name;
            }
        } catch (const Vorn::ArgumentOutOfRangeException& e) {
            ASSERT_NE(c.expectedError, nullptr) << c.name;
            // Range errors are told apart by parameter name, the lack of space by its message
            // text.
            EXPECT_EQ(e.ParamName(), c.expectedError) << c.name;
        } catch (const Vorn::ArgumentException& e) {
            ASSERT_NE(c.expectedError, nullptr) << c.name;
            EXPECT_STREQ(e.what(), c.expectedError) << c.name;
        }
    }
    try {
        queue->CopyTo(nullptr, 0);
        FAIL() << "absent array accepted";
    } catch (const Vorn::ArgumentNullException& e) {
        EXPECT_EQ(e.ParamName(), "array");
    }
}

TEST(CQueue, EmptyQueueCopiesIntoAnEmptyDestination) {
    struct Case {
        const char* name;
        std::span<int> destination;
    };
    std::vector<int> noItems;
    int one[1] = {7};
    // A default span has a null data pointer but is still an empty destination, not an absent
    // array, so copying nothing into it must succeed. The last case points just past the end of a
    // real array.
    const Case cases[] = {
        {"default span", std::span<int>()},
        {"empty vector", std::span<int>(noItems)},
        {"end of a longer array", std::span<int>(one).subspan(1)},
    };
    for (const auto& c : cases) {
        CQueue<int> queue(0);
        EXPECT_NO_THROW(queue.CopyTo(c.destination, 0)) << c.name;
    }
    EXPECT_EQ(one[0], 7);
}

TEST(CQueue, ConcurrentProducersAndConsumersLoseNothing) {
    constexpr int kProducers = 4;
    constexpr int kConsumers = 3;
    constexpr int kPerProducer = 5000;
    CQueue<int> queue;
    std::atomic<int> consumed{0};
    // Each consumer writes only its own list, so the lists need no lock; they are read after the
    // joins.
    std::vector<std::vector<int>> seen(kConsumers);
    std::vector<std::thread> threads;
    for (int p = 0; p < kProducers; ++p) {
        threads.emplace_back([&queue, p] {
            for (int i = 0; i < kPerProducer; ++i) {
                // Gives every item a unique value that also names its producer: producer 2 queues
                // 10000 to 14999.
                queue.Enqueue(p * kPerProducer + i);
            }
        });
    }
    for (int c = 0; c < kConsumers; ++c) {
        // The consumer number is copied because the loop variable changes while threads run. What
        // is captured by reference outlives them thanks to the joins below.
        threads.emplace_back([&, c] {
            int item = 0;
            // Consumers stop on the shared total, not on an empty queue, since the queue may be
            // empty for a moment while producers are still working.
            while (consumed.load() < kProducers * kPerProducer) {
                // Test and removal are one call. With Count followed by Dequeue, another consumer
                // could take the last item in between.
                if (queue.TryDequeue(item)) {
                    seen[c].push_back(item);
                    consumed.fetch_add(1);
                } else {
                    // Readers share the lock with each other while writers wait.
                    (void)queue.Count();
                    (void)queue.Contains(-1);
                    std::this_thread::yield();
                }
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    std::vector<int> all;
    for (int c = 0; c < kConsumers; ++c) {
        // Each producer's items reach a consumer in the order they were queued.
        std::vector<int> last(kProducers, -1);
        for (int item : seen[c]) {
            // Integer division recovers the producer: 12345 / 5000 is 2. Starting each last value
            // at -1 lets item 0 pass the strict comparison.
            int producer = item / kPerProducer;
            EXPECT_GT(item, last[producer]) << "consumer " << c;
            last[producer] = item;
        }
        all.insert(all.end(), seen[c].begin(), seen[c].end());
    }
    // Once sorted, the values must equal their own positions, which exposes a lost item as well as
    // a duplicate.
    std::sort(all.begin(), all.end());
    ASSERT_EQ(all.size(), static_cast<std::size_t>(kProducers * kPerProducer));
    for (int i = 0; i < kProducers * kPerProducer; ++i) {
        ASSERT_EQ(all[i], i) << "every item exactly once";
    }
    EXPECT_EQ(queue.Count(), 0);
}
