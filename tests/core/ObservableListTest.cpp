/*
 * Checks what an observable list tells its observers about a change, in what order, and how its
 * reads and bounds checks answer. A recorder subscribes to five kinds of notification on a string
 * list and turns a call into a line of text, so that a test can compare the final items and the
 * recorded lines with expected vectors. The integer tests count calls in a local variable instead,
 * one of them after four threads have registered handlers. Handlers hold the recorder or locals by
 * reference, so those must live as long as the list can still notify.
 */
#include "core/ObservableList.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/Exceptions.h"

using Vorn::ObservableList;

namespace {

// Records every notification of a list as one line, in the order they came.
struct Recorder {
    using List = ObservableList<std::string>;
    std::vector<std::string> lines;

    // The handlers capture this, so the recorder must neither move nor die before the last change
    // to the list. Items already in the list leave no lines.
    void Attach(List& list) {
        list.AddonChanged(
            List::ChangedHandler::FromCallable([this] { lines.push_back("changed"); }));
        list.AddonCleared(
            List::ChangedHandler::FromCallable([this] { lines.push_back("cleared"); }));
        list.AddonAdded(List::ItemHandler::FromCallable(
            [this](const std::string& item) { lines.push_back("added " + item); }));
        list.AddonRemoved(List::ItemHandler::FromCallable(
            [this](const std::string& item) { lines.push_back("removed " + item); }));
        list.AddonReplaced(List::IndexReplacedHandler::FromCallable(
            [this](std::int32_t index, const std::string& item) {
                lines.push_back("replaced " + std::to_string(index) + " " + item);
            }));
    }
};

std::vector<std::string> Items(const ObservableList<std::string>& list) {
    return {list.begin(), list.end()};
}

}  // namespace

TEST(ObservableList, EachChangeNotifiesAfterwardInOrder) {
    using List = ObservableList<std::string>;
    struct Case {
        const char* name;
        std::function<void(List&)> change;
        std::vector<std::string> expectedItems;
        std::vector<std::string> expectedLines;
    };
    // Each case starts from a fresh {a, b}. The specific notification comes before "changed":
    // Insert(1, "x") gives a, x, b and the lines "added x", "changed". Empty expected lines mean
    // the call altered nothing and stayed silent, as with RemoveAt(2) on two items or setting
    // index 1 to its equal "b".
    const std::vector<Case> cases = {
        {"Add", [](List& l) { l.Add("c"); }, {"a", "b", "c"}, {"added c", "changed"}},
        {"Insert", [](List& l) { l.Insert(1, "x"); }, {"a", "x", "b"}, {"added x", "changed"}},
        {"Insert at end",
         [](List& l) { l.Insert(2, "x"); },
         {"a", "b", "x"},
         {"added x", "changed"}},
        {"Remove found",
         [](List& l) { EXPECT_TRUE(l.Remove("a")); },
         {"b"},
         {"removed a", "changed"}},
        {"Remove missing", [](List& l) { EXPECT_FALSE(l.Remove("z")); }, {"a", "b"}, {}},
        {"RemoveAt", [](List& l) { l.RemoveAt(1); }, {"a"}, {"removed b", "changed"}},
        {"RemoveAt past end", [](List& l) { l.RemoveAt(2); }, {"a", "b"}, {}},
        {"Clear", [](List& l) { l.Clear(); }, {}, {"cleared", "changed"}},
        {"Clear empty",
         [](List& l) {
             l.Clear();
             // The list is empty by now, so this call adds no second pair of lines.
             l.Clear();
         },
         {},
         {"cleared", "changed"}},
        {"Set different", [](List& l) { l.Set(0, "z"); }, {"z", "b"}, {"replaced 0 z", "changed"}},
        {"Set equal", [](List& l) { l.Set(1, "b"); }, {"a", "b"}, {}},
    };
    for (const auto& c : cases) {
        List list(std::vector<std::string>{"a", "b"});
        Recorder recorder;
        recorder.Attach(list);
        c.change(list);
        EXPECT_EQ(Items(list), c.expectedItems) << c.name;
        EXPECT_EQ(recorder.lines, c.expectedLines) << c.name;
    }
}

TEST(ObservableList, ObserverMayChangeTheListAgain) {
    ObservableList<std::string> list;
    Recorder recorder;
    // Registered ahead of the recorder, so the nested Add runs to its end before the recorder
    // hears of "a". That is why the lines for "echo" come first although "a" is stored first.
    list.AddonAdded(
        ObservableList<std::string>::ItemHandler::FromCallable([&list](const std::string& item) {
            // The nested Add calls this handler again with "echo"; without the test it would add
            // without end.
            if (item == "a") {
                list.Add("echo");
            }
        }));
    recorder.Attach(list);
    list.Add("a");
    EXPECT_EQ(Items(list), (std::vector<std::string>{"a", "echo"}));
    // The nested Add notifies on its own, inside the first Add's onAdded.
    EXPECT_EQ(recorder.lines,
              (std::vector<std::string>{"added echo", "changed", "added a", "changed"}));
}

TEST(ObservableList, ReplacedByOldAndNewIsNotOffered) {
    ObservableList<int> list;
    Vorn::IObservableCollection<int>& collection = list;
    // This handler type takes two items, while the list's own replaced handler, used by the
    // recorder, takes an index and the new item.
    auto handler = Vorn::IObservableCollection<int>::ReplacedHandler::FromCallable(
        [](const int&, const int&) {});
    EXPECT_THROW(collection.AddonReplaced(handler), Vorn::NotImplementedException);
    EXPECT_THROW(collection.RemoveonReplaced(handler), Vorn::NotImplementedException);
}

TEST(ObservableList, RemovedObserverIsNotCalled) {
    ObservableList<int> list;
    int changes = 0;
    auto handler = ObservableList<int>::ChangedHandler::FromCallable([&changes] { ++changes; });
    list.AddonChanged(handler);
    // A second registration of the same handler counts separately: Add(1) makes 2 calls, one
    // removal takes away one registration, and Add(2) makes 1 more, 3 in total.
    list.AddonChanged(handler);
    list.Add(1);
    list.RemoveonChanged(handler);
    list.Add(2);
    EXPECT_EQ(changes, 3);
}

TEST(ObservableList, ReadsAndCopies) {
    ObservableList<int> list(std::vector<int>{3, 4, 5});
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list[1], 4);
    EXPECT_TRUE(list.Contains(5));
    EXPECT_EQ(list.IndexOf(5), 2);
    EXPECT_EQ(list.IndexOf(9), -1);
    EXPECT_FALSE(list.IsReadOnly());
    std::vector<int> target(5, 0);
    // Three items from index 1 fill slots 1 to 3 and leave the outer zeros alone. Starting at 3
    // would need slots 3 to 5, one more than the target has.
    list.CopyTo(target, 1);
    EXPECT_EQ(target, (std::vector<int>{0, 3, 4, 5, 0}));
    EXPECT_THROW(list.CopyTo(target, 3), Vorn::ArgumentException);
    EXPECT_THROW(list.CopyTo(target, -1), Vorn::ArgumentOutOfRangeException);
    EXPECT_THROW(list.Get(3), Vorn::ArgumentOutOfRangeException);
    EXPECT_THROW(list.Set(-1, 0), Vorn::ArgumentOutOfRangeException);
    // Index 3, the count, would still append; 4 is the first one out of range.
    EXPECT_THROW(list.Insert(4, 0), Vorn::ArgumentOutOfRangeException);
    // A negative index throws, unlike one past the end, which the case table expects to be
    // ignored.
    EXPECT_THROW(list.RemoveAt(-1), Vorn::ArgumentOutOfRangeException);
}

TEST(ObservableList, ObserversMayRegisterFromSeveralThreads) {
    ObservableList<int> list;
    int calls = 0;
    auto handler = ObservableList<int>::ChangedHandler::FromCallable([&calls] { ++calls; });
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 100; ++i) {
                list.AddonChanged(handler);
            }
        });
    }
    // Joining before the Add makes sure that all 4 * 100 registrations are done, and leaves the
    // plain int to this thread alone. A lost registration would show as a count below 400.
    for (auto& t : threads) {
        t.join();
    }
    list.Add(1);
    EXPECT_EQ(calls, 400);
}
