/*
 * Pushes SDL events at a 320 by 200 window and checks what comes out at the other end: touches in
 * a gesture recogniser, clicks on a button, text in an input field and key states for scripts.
 * Pushed events wait in SDL's queue until Poll, so a test queues a whole run of them, polls once
 * and compares the results. Key states are read after a player step as well, since they belong to
 * a frame. The gesture manager, the screen and the key states outlive a test, so the tests put
 * them back.
 */
#include "windowed/WindowInput.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/Player.h"
#include "engine/SceneObject.h"
#include "engine/Screen.h"
#include "engine/input/GestureManager.h"
#include "engine/input/GestureRecognizer.h"
#include "engine/input/Input.h"
#include "engine/render/IRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasRasterizer.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "windowed/EventPusher.h"
#include "windowed/Window.h"

using namespace Engine;
using namespace Engine::UI;

namespace {

// Notes every touch the gesture system hands on.
class TouchRecorder : public Input::GestureRecognizer {
public:
    // One line a touch event in order of arrival, such as "moved 11 210,60". Comparing the whole
    // list also catches missing, extra or reordered events.
    std::vector<std::string> touches;

protected:
    void OnTouchBegan(const Input::Touch& touch) override { Note("began", touch); }
    void OnTouchMoved(const Input::Touch& touch) override { Note("moved", touch); }
    void OnTouchEnded(const Input::Touch& touch) override { Note("ended", touch); }

private:
    void Note(const char* what, const Input::Touch& touch) {
        // The casts truncate, so a pixel centre at 160.5,99.5 is noted as 160,99.
        touches.push_back(std::string(what) + " " + std::to_string(touch.fingerId) + " " +
                          std::to_string(static_cast<int>(touch.position.x)) + "," +
                          std::to_string(static_cast<int>(touch.position.y)));
    }
};

// Members are built in declaration order: the window must come before the input and the pusher,
// which both take it, and it has set the screen size by the time SetUp makes the canvas.
class WindowInputTest : public testing::Test {
protected:
    void SetUp() override {
        canvas = SceneObject::Create<RectTransform>("Canvas")->AddComponent<Canvas>();
        SceneObject::Create("EventSystem")->AddComponent<EventSystem>();
        events = EventSystem::current();
        recorder = std::make_shared<TouchRecorder>();
        recorder->SetMaximumNumberOfTouchesToTrack(4);
        Input::GestureManager::Instance().AddGesture(recorder);
    }
    void TearDown() override {
        // The manager is a singleton, so this test's recorder would still be registered in the
        // next one.
        Input::GestureManager::Instance().Clear();
        Screen::SetResolution(1280, 720);
    }

    std::shared_ptr<SceneObject> Element(const std::string& name, Vector2 position, Vector2 size) {
        auto object = SceneObject::Create<RectTransform>(name);
        object->transform()->SetParent(canvas->transform(), false);
        // The cast is unchecked; it holds because the object was created with a RectTransform as
        // its transform.
        auto rect = std::static_pointer_cast<RectTransform>(object->transform());
        rect->SetSizeDelta(size);
        rect->SetAnchoredPosition(position);
        object->AddComponent<Image>();
        return object;
    }

    void Poll() { input.Poll(1); }

    Player player;
    Windowed::Window window{"test", 320, 200};
    Windowed::WindowInput input{window};
    Windowed::EventPusher pusher{window};
    std::shared_ptr<Canvas> canvas;
    std::shared_ptr<EventSystem> events;
    std::shared_ptr<TouchRecorder> recorder;
};

}  // namespace

TEST_F(WindowInputTest, TheWindowSetsTheScreenAndAResizeChangesIt) {
    EXPECT_EQ(Screen::width(), 320);
    EXPECT_EQ(Screen::height(), 200);
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    event.window.data1 = 200;
    event.window.data2 = 400;
    input.Handle(event);
    EXPECT_EQ(Screen::width(), 200);
    EXPECT_EQ(Screen::height(), 400);
    EXPECT_EQ(Screen::orientation(), ScreenOrientation::Portrait);
    // The tall size also turned the orientation, and TearDown sets only the resolution.
    Screen::SetOrientation(ScreenOrientation::LandscapeLeft);
}

// The mouse is finger 0 in screen pixels (origin bottom left): a button under
// it gets the click, and the gesture system sees the same finger.
TEST_F(WindowInputTest, TheMouseIsOneFingerForTheUIAndTheGestures) {
    auto object = Element("button", {0, 0}, {100, 40});
    int clicks = 0;
    object->AddComponent<Button>()->onClick().Add(
        Vorn::Delegate<void()>::FromCallable([&] { ++clicks; }));
    Vector2 center = EventSystem::ScreenCenterOf(*object);
    pusher.MouseDown(center);
    // Two pixels of travel stay inside the 100 by 40 button, so the release still makes a click.
    pusher.MouseMove(center + Vector2{2, 0});
    pusher.MouseUp(center + Vector2{2, 0});
    Poll();
    EXPECT_EQ(clicks, 1);
    // The window's pixels are whole: the point comes back as the centre of its pixel.
    std::vector<std::string> expected = {"began 0 160,99", "moved 0 162,99", "ended 0 162,99"};
    EXPECT_EQ(recorder->touches, expected);
}

TEST_F(WindowInputTest, TouchScreenFingersAreTouchesOfTheirOwn) {
    // The expected ids are the SDL finger's plus 10, so SDL's finger 0 is not mistaken for the
    // mouse, which is finger 0 in the gestures.
    pusher.FingerDown(0, {40, 50});
    pusher.FingerDown(1, {200, 50});
    pusher.FingerMove(1, {210, 60});
    pusher.FingerUp(0, {40, 50});
    pusher.FingerUp(1, {210, 60});
    Poll();
    std::vector<std::string> expected = {"began 10 40,50", "began 11 200,50", "moved 11 210,60",
                                         "ended 10 40,50", "ended 11 210,60"};
    EXPECT_EQ(recorder->touches, expected);
}

TEST_F(WindowInputTest, TypingGoesToTheSelectedInputFieldAndKeysToScripts) {
    auto object = Element("field", {0, 0}, {200, 40});
    auto field = object->AddComponent<InputField>();
    auto label = SceneObject::Create<RectTransform>("label");
    label->transform()->SetParent(object->transform(), false);
    field->SetTextComponent(label->AddComponent<Text>());
    // Typed text goes to the selected field, so the click that selects it has to be first in the
    // queue.
    pusher.Click(EventSystem::ScreenCenterOf(*object));
    pusher.Type("Ad\xC3\xA5");  // with a two-byte character
    // One backspace has to take off both bytes of the last character: that leaves "Ad", and the
    // next "a" makes "Ada".
    pusher.KeyDown(SDLK_BACKSPACE);
    pusher.KeyUp(SDLK_BACKSPACE);
    pusher.Type("a");
    Poll();
    EXPECT_EQ(field->text(), "Ada");
    // A key pressed between two frames is down in the next one, held until released.
    using Input::KeyCode;
    pusher.KeyDown(SDLK_ESCAPE);
    pusher.KeyDown(SDLK_F3);
    Poll();
    player.Step(0.02f);
    EXPECT_TRUE(Input::Input::GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(Input::Input::GetKey(KeyCode::F3));
    pusher.KeyUp(SDLK_ESCAPE);
    Poll();
    player.Step(0.02f);
    // A press and a release are each reported for one frame: the press belonged to the last step,
    // the release to this one.
    EXPECT_FALSE(Input::Input::GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(Input::Input::GetKeyUp(KeyCode::Escape));
    EXPECT_FALSE(Input::Input::GetKey(KeyCode::Escape));
    EXPECT_TRUE(Input::Input::GetKey(KeyCode::F3));
    // F3 is still down here, and without the reset it would stay held into the next test.
    Input::Input::Reset();
}

// An input method's composition shows in the selected field at its caret
// without being typed: no change is reported, the editing keys are the input
// method's, and the text it commits is typed in its place.
TEST_F(WindowInputTest, ACompositionShowsInTheFieldUntilItIsCommitted) {
    auto object = Element("field", {0, 0}, {200, 40});
    auto field = object->AddComponent<InputField>();
    auto label = SceneObject::Create<RectTransform>("label");
    label->transform()->SetParent(object->transform(), false);
    field->SetTextComponent(label->AddComponent<Text>());
    std::vector<std::string> changes;
    field->onValueChanged().Add(Vorn::Delegate<void(std::string)>::FromCallable(
        [&](std::string text) { changes.push_back(text); }));
    pusher.Click(EventSystem::ScreenCenterOf(*object));
    pusher.Type("Ad");
    Poll();
    // Between "A" and "d", which tells insertion at the caret from appending at the end.
    field->SetCaretPosition(1);
    pusher.Compose("\xE3\x81\x8B\xE3\x81\xAA", 2);  // "kana" in kana
    Poll();
    EXPECT_EQ(field->text(), "Ad");
    EXPECT_EQ(field->compositionString(), "\xE3\x81\x8B\xE3\x81\xAA");
    // The literal is split before "d" because d is a hex digit and would be read as part of the
    // escape in front of it.
    EXPECT_EQ(field->textComponent()->text(),
              "A\xE3\x81\x8B\xE3\x81\xAA"
              "d");
    // Backspace and Return while composing belong to the input method.
    pusher.KeyDown(SDLK_BACKSPACE);
    pusher.KeyDown(SDLK_RETURN);
    Poll();
    EXPECT_EQ(field->text(), "Ad");
    EXPECT_TRUE(field->isFocused());
    // A composition longer than the plain event holds comes whole in the long one.
    std::string longer(40, 'k');
    SDL_Event ext{};
    ext.type = SDL_TEXTEDITING_EXT;
    ext.editExt.windowID = static_cast<Uint32>(window.id());
    // The plain editing event holds 32 bytes, too few for 40 characters. The long one carries a
    // pointer that its receiver releases with SDL_free, so the text must come from SDL's allocator
    // and not from the string.
    ext.editExt.text = SDL_strdup(longer.c_str());
    ext.editExt.start = 40;
    SDL_PushEvent(&ext);
    Poll();
    EXPECT_EQ(field->compositionString(), longer);
    pusher.Type("\xE4\xBB\xAE\xE5\x90\x8D");  // committed as kanji
    Poll();
    EXPECT_EQ(field->compositionString(), "");
    EXPECT_EQ(field->text(),
              "A\xE4\xBB\xAE\xE5\x90\x8D"
              "d");
    EXPECT_EQ(field->textComponent()->text(), field->text());
    // Two changes from typing "Ad", then one for each committed character, as they go in one at a
    // time: first three bytes, then all six.
    std::vector<std::string> expected = {"A", "Ad",
                                         "A\xE4\xBB\xAE"
                                         "d",
                                         "A\xE4\xBB\xAE\xE5\x90\x8D"
                                         "d"};
    EXPECT_EQ(changes, expected) << "the composition changed nothing";
    // A composition the editing's end cuts off was never typed.
    pusher.Compose("x", 1);
    Poll();
    EXPECT_EQ(field->textComponent()->text(),
              "A\xE4\xBB\xAE\xE5\x90\x8D"
              "xd");
    // Losing the selection ends the editing at once: the label is back to the typed text without
    // another poll.
    events->SetSelectedGameObject(nullptr);
    EXPECT_EQ(field->textComponent()->text(), field->text());
    EXPECT_EQ(field->compositionString(), "");
    // Backspace and Return were pressed above but not released.
    Input::Input::Reset();
}
