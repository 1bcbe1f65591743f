/*
 * Runs three writer and three reader threads against one lock, then probes it from a single thread
 * to pin which try-locks succeed while it is held shared or exclusively.
 */
#include "base/ReaderWriterLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <vector>

using Vorn::ReaderWriterLock;

TEST(ReaderWriterLock, WritersExcludeEveryoneReadersShare) {
    ReaderWriterLock lock;
    long long a = 0, b = 0;  // writers keep a == b; readers must never see them differ
    std::atomic<int> tornReads{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < 3; ++w) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                std::unique_lock guard(lock);
                ++a;
                ++b;
            }
        });
    }
    for (int r = 0; r < 3; ++r) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                std::shared_lock guard(lock);
                if (a != b)
                    ++tornReads;
            }
        });
    }
    for (auto& t : threads)
        t.join();
    // Three writers times 20000 rounds; a smaller total would mean two writers overlapped and lost
    // an increment.
    EXPECT_EQ(a, 60000);
    EXPECT_EQ(tornReads, 0);
    EXPECT_TRUE(lock.try_lock_shared());
    EXPECT_TRUE(lock.try_lock_shared());
    // Two shared holds are open here, and both must be released before the exclusive try below can
    // succeed.
    EXPECT_FALSE(lock.try_lock());
    lock.unlock_shared();
    lock.unlock_shared();
    EXPECT_TRUE(lock.try_lock());
    EXPECT_FALSE(lock.try_lock_shared());
    lock.unlock();
}
