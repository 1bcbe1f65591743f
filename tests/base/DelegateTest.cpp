/*
 * Checks when two delegates count as equal and how Event uses that equality to find the handler to
 * remove. Functions and bound methods are compared by what they point to, other callables by their
 * origin.
 */
#include "base/Delegate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Event.h"

using Vorn::Delegate;
using Vorn::Event;

namespace {

// Shared by the whole file, so a test must set it to 0 before counting.
int calls = 0;
void Free() {
    ++calls;
}
void OtherFree() {}

struct Counter {
    int count = 0;
    void Hit() { ++count; }
    void Miss() {}
};

}  // namespace

TEST(Delegate, EqualWhenSameFunctionAndTarget) {
    Counter a, b;
    using D = Delegate<void()>;
    EXPECT_EQ(D(&Free), D(&Free));
    EXPECT_NE(D(&Free), D(&OtherFree));
    EXPECT_EQ(D(&a, &Counter::Hit), D(&a, &Counter::Hit));
    EXPECT_NE(D(&a, &Counter::Hit), D(&b, &Counter::Hit));
    EXPECT_NE(D(&a, &Counter::Hit), D(&a, &Counter::Miss));
    EXPECT_NE(D(&a, &Counter::Hit), D(&Free));
    EXPECT_EQ(D(), D(nullptr));
}

// Both lambdas read the same, but each FromCallable call makes a separate identity that only
// copies share.
TEST(Delegate, PlainCallableEqualsOnlyItsCopies) {
    auto first = Delegate<int(int)>::FromCallable([](int x) { return x + 1; });
    auto copy = first;
    auto second = Delegate<int(int)>::FromCallable([](int x) { return x + 1; });
    EXPECT_EQ(first, copy);
    EXPECT_NE(first, second);
    EXPECT_EQ(copy(41), 42);
}

// Adding a handler twice makes it run twice: two hits, then one more after a removal, gives 3.
TEST(Event, AddInvokeAndRemoveByIdentity) {
    Counter a;
    Event<> event;
    event.Add({&a, &Counter::Hit});
    event.Add({&a, &Counter::Hit});
    event.Add(&Free);
    calls = 0;
    event();
    EXPECT_EQ(a.count, 2);
    EXPECT_EQ(calls, 1);
    event.Remove({&a, &Counter::Hit});  // a newly made delegate removes one copy
    event();
    EXPECT_EQ(a.count, 3);
    event.Remove({&a, &Counter::Miss});  // not there: nothing happens
    EXPECT_EQ(event.Count(), 2u);
}

// From one, two, one, Remove leaves one, two, while RemoveFirst leaves two, one.
TEST(Event, RemoveTakesLastAndRemoveFirstTakesFirst) {
    std::vector<std::string> order;
    auto one = Delegate<void()>::FromCallable([&] { order.push_back("one"); });
    auto two = Delegate<void()>::FromCallable([&] { order.push_back("two"); });
    Event<> last;
    last.Add(one), last.Add(two), last.Add(one);
    last.Remove(one);
    last();
    EXPECT_EQ(order, (std::vector<std::string>{"one", "two"}));
    order.clear();
    Event<> first;
    first.Add(one), first.Add(two), first.Add(one);
    first.RemoveFirst(one);
    first();
    EXPECT_EQ(order, (std::vector<std::string>{"two", "one"}));
}
