/*
 * Runs a state machine whose states write each call into one shared trace, so that tests can
 * compare the exact order of calls. An update enters the default state if there is no current one,
 * otherwise takes a forced change or asks the current state for a new number, and then updates
 * whichever state is current. Number 0 stands for no state. Tests usually clear the trace after
 * their preparation so that only the step under test is compared.
 */
#include "util/FSMControl.h"

#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "base/Exceptions.h"
#include "engine/Debug.h"

using Vorn::FSMControl;
using Vorn::FSMState;

namespace {

// A state that records each call it gets and asks for `next` when set.
class TraceState : public FSMState {
public:
    // The trace is kept by reference and must outlive any call made on the state.
    TraceState(std::int32_t id, FSMControl* control, std::vector<std::string>& trace)
        : FSMState(id, control), _trace(trace) {}

    std::int32_t next = 0;  // 0: stay

    // Returning its own number means staying. `next` is not reset after a change, so the state
    // would ask again if it were entered again.
    std::int32_t CheckNewStateId() override {
        Note("check");
        return next != 0 ? next : mStateId;
    }
    void EnterState() override { Note("enter"); }
    // Arguments must hold int, since any_cast throws for other types. Arguments 7 and 8 become
    // "enter(7;8;)" and an empty list becomes "enter()", which keeps this overload apart from the
    // plain "enter".
    void EnterState(const Args& args) override {
        std::string text = "enter(";
        for (const auto& arg : args) {
            text += std::to_string(std::any_cast<int>(arg)) + ";";
        }
        Note(text + ")");
    }
    void ExitState() override { Note("exit"); }
    // The time is noted in whole tenths, which keeps float digits out of the expected text: 0.5
    // becomes "update 5".
    void Update(float elapsedTime) override {
        Note("update " + std::to_string(static_cast<int>(elapsedTime * 10)));
    }

private:
    void Note(const std::string& what) { _trace.push_back(std::to_string(mStateId) + " " + what); }
    std::vector<std::string>& _trace;
};

class FSMControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int id : {1, 2, 3}) {
            states[id] = std::make_shared<TraceState>(id, &fsm, trace);
            fsm.AddState(states[id]);
        }
        fsm.onEnterState = [this](std::int32_t id) {
            trace.push_back("onEnterState " + std::to_string(id));
        };
    }

    // Declared before the controller and the states, so it is destroyed after them.
    std::vector<std::string> trace;
    FSMControl fsm;
    // Indexed by state number; slot 0 stays empty because the numbers start at 1.
    std::shared_ptr<TraceState> states[4];
};

}  // namespace

// Both EnterState overloads run, the plain one first, and the one with arguments receives -1000.
// The same update then goes on to the check and the update. Entering the default state does not
// call onEnterState.
TEST_F(FSMControlTest, FirstUpdateEntersTheDefaultWithNoneStateId) {
    EXPECT_EQ(fsm.GetCurrentStateId(), 0);
    fsm.SetDefaultState(1);
    fsm.Update(0.5f);
    EXPECT_EQ(trace,
              (std::vector<std::string>{"1 enter", "1 enter(-1000;)", "1 check", "1 update 5"}));
    EXPECT_EQ(fsm.GetCurrentStateId(), 1);
    EXPECT_EQ(fsm.GetLastStateId(), 0) << "staying changes nothing, not even the last number";
}

// The new state is updated in the same call but not checked, so one update makes at most this one
// change.
TEST_F(FSMControlTest, CheckedChangeRunsExitEnterNotifyThenUpdateInOneUpdate) {
    fsm.SetDefaultState(1);
    fsm.Update(0.1f);
    trace.clear();
    states[1]->next = 2;
    fsm.Update(0.2f);
    EXPECT_EQ(trace, (std::vector<std::string>{"1 check", "1 exit", "2 enter", "2 enter()",
                                               "onEnterState 2", "2 update 2"}));
    EXPECT_EQ(fsm.GetCurrentStateId(), 2);
    EXPECT_EQ(fsm.GetLastStateId(), 1);
}

// State 1 is not asked for a check when the change is forced. The arguments stay stored: the later
// ordinary change from 3 to 2 passes 7 and 8 again, where a change with no earlier force passes an
// empty list.
TEST_F(FSMControlTest, ForcedChangeSkipsTheCheckAndItsArgumentsAreKept) {
    fsm.SetDefaultState(1);
    fsm.Update(0);
    trace.clear();
    fsm.ForceToStateId(3, {7, 8});
    fsm.Update(0);
    EXPECT_EQ(trace, (std::vector<std::string>{"1 exit", "3 enter", "3 enter(7;8;)",
                                               "onEnterState 3", "3 update 0"}));
    trace.clear();
    states[3]->next = 2;
    fsm.Update(0);
    EXPECT_EQ(trace, (std::vector<std::string>{"3 check", "3 exit", "2 enter", "2 enter(7;8;)",
                                               "onEnterState 2", "2 update 0"}));
}

// No Update follows, and the trace accordingly has no update entry. The call needs a current state
// to leave and throws without one.
TEST_F(FSMControlTest, ImmediateChangeHappensInTheCall) {
    EXPECT_THROW(fsm.ForceToStateIdImmdiate(2), Vorn::InvalidOperationException)
        << "no current state yet";
    fsm.SetDefaultState(1);
    fsm.Update(0);
    trace.clear();
    fsm.ForceToStateIdImmdiate(2, {4});
    EXPECT_EQ(trace,
              (std::vector<std::string>{"1 exit", "2 enter", "2 enter(4;)", "onEnterState 2"}));
    EXPECT_EQ(fsm.GetLastStateId(), 1);
    trace.clear();
    // Entering state 2 again would have made the last number 2, so the 1 checked below shows that
    // nothing ran.
    fsm.ForceToStateIdImmdiate(2);
    EXPECT_TRUE(trace.empty()) << "asking for the current state changes nothing";
    EXPECT_EQ(fsm.GetLastStateId(), 1);
}

TEST_F(FSMControlTest, MissingStatesAreLoggedEveryUpdate) {
    auto log = Engine::CaptureLogSink::Install();
    fsm.Update(0);
    fsm.Update(0);
    EXPECT_EQ(log->Lines(Engine::LogType::Log),
              (std::vector<std::string>{"Miss the default state setting!",
                                        "Miss the default state setting!"}));
    EXPECT_EQ(fsm.GetCurrentStateId(), 0);
    trace.clear();

    fsm.SetDefaultState(1);
    fsm.Update(0);
    // `next` stays 9, so each of the two updates repeats the request and logs its own warning.
    states[1]->next = 9;
    fsm.Update(0);
    fsm.Update(0);
    EXPECT_EQ(log->Lines(Engine::LogType::Warning),
              (std::vector<std::string>{"Cann't find the instance of FMSState: 9",
                                        "Cann't find the instance of FMSState: 9"}));
    EXPECT_EQ(fsm.GetCurrentStateId(), 1) << "the current state stays";
    EXPECT_EQ(fsm.GetLastStateId(), 1) << "the last number is still written";
}

// A controller with no states returns from Update silently, unlike one that has states but no
// default, which logs a message.
TEST_F(FSMControlTest, WithoutStatesTheControllerIsInert) {
    auto log = Engine::CaptureLogSink::Install();
    // any_cast needs the exact stored type, so the name is passed as a std::string and not as a
    // literal.
    FSMControl empty(std::string("hoster"));
    empty.Update(1);
    EXPECT_TRUE(log->Records().empty());
    EXPECT_EQ(std::any_cast<std::string>(empty.Hoster()), "hoster");

    fsm.SetDefaultState(1);
    fsm.Update(0);
    fsm.Clear();
    trace.clear();
    fsm.Update(0);
    EXPECT_TRUE(trace.empty()) << "cleared: nothing stored, nothing updated";
    EXPECT_EQ(fsm.GetCurrentState(), states[1]) << "the current state stays";
    EXPECT_EQ(fsm.GetState(1), nullptr);
}

// The replacement writes to its own trace, which reveals which of the two states with number 2 was
// entered.
TEST_F(FSMControlTest, AddStateReplacesTheSameNumber) {
    std::vector<std::string> otherTrace;
    auto replacement = std::make_shared<TraceState>(2, &fsm, otherTrace);
    fsm.AddState(replacement);
    EXPECT_EQ(fsm.GetState(2), replacement);
    fsm.SetDefaultState(2);
    fsm.Update(0);
    EXPECT_EQ(otherTrace.front(), "2 enter");
}
