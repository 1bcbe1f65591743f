#include "core/ObservableList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Vorn;

namespace {

// Records every notification of a list as one line.
struct Recorder {
    std::vector<std::string> lines;
    explicit Recorder(ObservableList<std::string>& list) {
        list.onChanged.Add(Delegate<void()>::FromCallable([this] { lines.push_back("changed"); }));
        list.onCleared.Add(Delegate<void()>::FromCallable([this] { lines.push_back("cleared"); }));
        list.onAdded.Add(Delegate<void(std::string)>::FromCallable(
            [this](std::string s) { lines.push_back("added " + s); }));
        list.onRemoved.Add(Delegate<void(std::string)>::FromCallable(
            [this](std::string s) { lines.push_back("removed " + s); }));
        list.onReplaced.Add(Delegate<void(std::int32_t, std::string)>::FromCallable(
            [this](std::int32_t i, std::string s) {
                lines.push_back("replaced " + std::to_string(i) + " " + s);
            }));
    }
};

}  // namespace

TEST(ObservableList, NotifiesAfterEachChangeInOrder) {
    ObservableList<std::string> list;
    Recorder recorder(list);
    list.Add("a");
    list.Insert(0, "b");
    list.Set(0, "b");  // equal: nobody hears of it
    list.Set(0, "c");
    EXPECT_FALSE(list.Remove("zz"));
    EXPECT_TRUE(list.Remove("a"));
    list.RemoveAt(5);
    list.RemoveAt(0);
    list.Clear();  // already empty
    list.Add("d");
    list.Clear();
    EXPECT_EQ(recorder.lines,
              (std::vector<std::string>{"added a", "changed", "added b", "changed", "replaced 0 c",
                                        "changed", "removed a", "changed", "removed c", "changed",
                                        "added d", "changed", "cleared", "changed"}));
}

TEST(ObservableList, AnObserverMayChangeTheListAgain) {
    ObservableList<std::string> list({"x", "y"});
    int changes = 0;
    list.onChanged.Add(Delegate<void()>::FromCallable([&] { ++changes; }));
    list.onReplaced.Add(
        Delegate<void(std::int32_t, std::string)>::FromCallable([&](std::int32_t i, std::string s) {
            if (s == "bad")
                list.Set(i, "good");
        }));
    list.Set(1, "bad");
    EXPECT_EQ(list[1], "good");
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(list.IndexOf("good"), 1);
    EXPECT_TRUE(list.Contains("x"));
    std::vector<std::string> copy(3);
    list.CopyTo(copy, 1);
    EXPECT_EQ(copy, (std::vector<std::string>{"", "x", "good"}));
    EXPECT_THROW(list.AddOnReplaced(Delegate<void(std::string, std::string)>()),
                 NotImplementedException);
    EXPECT_THROW(list[2], ArgumentOutOfRangeException);
}
