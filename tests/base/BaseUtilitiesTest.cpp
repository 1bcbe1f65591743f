/*
 * Checks the base helpers one by one: digests, regular expressions, UTF-8 conversion, the thread
 * pool and the exception texts. The tests share no state, so they can run in any order. The pool
 * tests use real threads and bound their waits at ten seconds, so a stuck pool is reported instead
 * of hanging there.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "base/Exceptions.h"
#include "base/Md5.h"
#include "base/Regex.h"
#include "base/ThreadPool.h"
#include "base/Utf8.h"

using namespace Vorn;

TEST(Md5, KnownDigestsOfBytesAndFile) {
    EXPECT_EQ(Md5::OfText(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Md5::OfText("The quick brown fox jumps over the lazy dog"),
              "9e107d9d372bb6826bd81d3542a419d6");
    std::string path = testing::TempDir() + "md5.txt";
    // The unnamed stream is closed at the end of this statement, so the text is on disk before
    // OfFile reads it.
    std::ofstream(path, std::ios::binary) << "The quick brown fox jumps over the lazy dog";
    EXPECT_EQ(Md5::OfFile(path), "9e107d9d372bb6826bd81d3542a419d6");
    EXPECT_THROW(Md5::OfFile(path + ".missing"), FileNotFoundException);
}

// The lazy groups stop at the first closing tag; greedy ones would run on to the last and give one
// match instead of two.
TEST(Regex, LazyQuantifiersGroupsAndReplace) {
    Regex link(R"(<a href=(.*?)>(.*?)</a>)");
    auto matches = link.Matches("<a href=1>one</a> and <a href=2>two</a>");
    ASSERT_EQ(matches.size(), 2u);
    EXPECT_EQ(matches[0].Groups[1].Value, "1");
    EXPECT_EQ(matches[1].Groups[2].Value, "two");
    EXPECT_EQ(link.Replace("x<a href=1>one</a>y", "[$2]"), "x[one]y");
    EXPECT_TRUE(Regex::IsMatch("abc123", "\\d+"));
    EXPECT_FALSE(Regex::IsMatch("abc", "^\\d+$"));
    EXPECT_THROW(Regex("(unclosed"), ArgumentException);
}

// The $ forces the lazy loop through all two million characters, so a matcher that recursed for
// each one would exhaust the stack.
TEST(Regex, LongInputDoesNotOverflow) {
    std::string input(2'000'000, 'a');
    EXPECT_TRUE(Regex("^(a|b)*?$").IsMatch(input));
}

// Empty matches lie at 0, 1 and 2, the end included. The walk has to step on after each, or it
// would stay at 0 forever.
TEST(Regex, EmptyMatchesEndTheWalk) {
    EXPECT_EQ(Regex("x*").Matches("ab").size(), 3u);
}

TEST(Utf8, RoundTripsAndReplacesBadSequences) {
    std::string text = "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80";  // a é 中 😀
    EXPECT_TRUE(Utf8::IsValid(text));
    // The characters take 1, 2, 3 and 4 bytes, so 10 bytes decode to 4 code points.
    EXPECT_EQ(Utf8::Length(text), 4u);
    EXPECT_EQ(Utf8::Encode(Utf8::Decode(text)), text);
    EXPECT_EQ(Utf8::FromUtf16(Utf8::ToUtf16(text)), text);
    EXPECT_EQ(Utf8::ToUtf16(text).size(), 5u);  // the emoji takes a surrogate pair
    struct Case {
        // The last input is split into two literals because a hex escape would otherwise take the
        // following a as another digit.
        const char* bytes;
        std::u32string decoded;
    } cases[] = {
        {"\xC3", U"\uFFFD"},          // cut short
        {"\xC0\x80", U"\uFFFD"},      // overlong
        {"\xED\xA0\x80", U"\uFFFD"},  // surrogate
        {"\xFF"
         "a",
         U"\uFFFDa"},  // invalid lead
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(Utf8::IsValid(c.bytes)) << c.bytes;
        EXPECT_EQ(Utf8::Decode(c.bytes), c.decoded) << c.bytes;
    }
}

TEST(ThreadPool, GrowsSoBlockedJobsDoNotStarveOthers) {
    ThreadPool pool;
    std::mutex mutex;
    std::condition_variable changed;
    bool release = false;
    int done = 0;
    for (int i = 0; i < 3; ++i) {
        pool.QueueUserWorkItem([&] {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return release; });
            ++done;
            // Jobs and the test thread wait on the same condition, so notify_one might wake the
            // wrong one.
            changed.notify_all();
        });
    }
    // A fourth job runs while the first three block.
    pool.QueueUserWorkItem([&] {
        std::lock_guard lock(mutex);
        release = true;
        changed.notify_all();
    });
    std::unique_lock lock(mutex);
    // Waiting gives up the mutex, which the jobs need to make progress.
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return done == 3; }));
    EXPECT_GE(pool.ThreadCount(), 1u);
}

TEST(ThreadPool, IdleWorkersLeave) {
    ThreadPool pool(std::chrono::milliseconds(10));
    std::atomic<bool> ran{false};
    pool.QueueUserWorkItem([&] { ran = true; });
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Both conditions count: zero threads alone could also be seen before the job has run.
    while ((pool.ThreadCount() != 0 || !ran) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    EXPECT_TRUE(ran);
    EXPECT_EQ(pool.ThreadCount(), 0u);
}

TEST(Exceptions, MessagesNameTheParameter) {
    EXPECT_STREQ(ArgumentNullException("array").what(),
                 "Value cannot be null. (Parameter 'array')");
    EXPECT_EQ(ArgumentOutOfRangeException("capacity").ParamName(), "capacity");
    EXPECT_STREQ(ArgumentException("Argument_InvalidOffLen").what(), "Argument_InvalidOffLen");
    // Passes only if FileNotFoundException derives from IOException; otherwise it escapes the
    // handler and fails the test.
    try {
        throw FileNotFoundException("x");
    } catch (const IOException& e) {
        SUCCEED();
    }
}
