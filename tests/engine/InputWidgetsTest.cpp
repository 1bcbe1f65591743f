/*
 * Operates an input field and a dropdown as a user would, through clicks, typed text and keys sent
 * to the event system, and checks the text, labels and notifications that follow. The fixture
 * builds elements on the canvas, and MakeField wires a field to a label, a placeholder and
 * listeners that log into `changes` and `ends`. Typing reaches a field only while it has the
 * focus, so a click on it comes first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Player.h"
#include "engine/SceneObject.h"
#include "engine/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "support/UIFixture.h"

using namespace Engine;
using namespace Engine::UI;

namespace {

class InputWidgetsTest : public VornTest::UIFixture {
protected:
    // Falls back to the canvas when no parent is given. `position` is measured from the anchors,
    // not from a screen corner.
    std::shared_ptr<SceneObject> Element(const std::string& name, Vector2 position, Vector2 size,
                                         const std::shared_ptr<SceneObject>& parent = nullptr) {
        auto object = SceneObject::Create<RectTransform>(name);
        object->transform()->SetParent(parent ? parent->transform() : canvas->transform(), false);
        auto rect = std::static_pointer_cast<RectTransform>(object->transform());
        rect->SetSizeDelta(size);
        rect->SetAnchoredPosition(position);
        return object;
    }

    // An input field at the centre with a label and a placeholder.
    std::shared_ptr<InputField> MakeField() {
        auto object = Element("field", {0, 0}, {200, 40});
        object->AddComponent<Image>();
        auto field = object->AddComponent<InputField>();
        label = Element("label", {0, 0}, {200, 40}, object)->AddComponent<Text>();
        placeholder = Element("placeholder", {0, 0}, {200, 40}, object)->AddComponent<Text>();
        placeholder->SetText("Enter name...");
        field->SetTextComponent(label);
        field->SetPlaceholder(placeholder);
        field->onValueChanged().Add(Vorn::Delegate<void(std::string)>::FromCallable(
            [this](std::string t) { changes.push_back(t); }));
        field->onEndEdit().Add(Vorn::Delegate<void(std::string)>::FromCallable(
            [this](std::string t) { ends.push_back(t); }));
        return field;
    }

    // Written by the widgets' listeners until the player goes (in TearDown).
    std::vector<std::string> changes;
    std::vector<std::string> ends;
    std::shared_ptr<Text> label;
    std::shared_ptr<Text> placeholder;
};

using Strings = std::vector<std::string>;

}  // namespace

TEST_F(InputWidgetsTest, InputFieldValidatesWhatIsTyped) {
    using Type = InputField::ContentType;
    struct Row {
        const char* name;
        Type type;
        // Zero means no limit: the first row keeps all 12 characters under it.
        int limit;
        // Characters a type does not accept are dropped one by one while the rest stay: "3.1.4,5"
        // keeps its first separator and loses the other two, giving "3.145". Dropped characters do
        // not use up the limit, so the pin row takes 1, 2, 3 and 4 from "12a345" and refuses the
        // 5. In the last row four two-byte characters meet a limit of three, which leaves six
        // bytes.
        const char* typed;
        const char* expected;
    } rows[] = {
        {"standard", Type::Standard, 0, "Hello, world", "Hello, world"},
        {"standard drops tabs and control characters", Type::Standard, 0, "a\tb\x01", "ab"},
        {"integer: one leading minus", Type::IntegerNumber, 0, "-12-3a4", "-1234"},
        {"decimal: one separator", Type::DecimalNumber, 0, "3.1.4,5", "3.145"},
        {"alphanumeric", Type::Alphanumeric, 0, "a b_c9", "abc9"},
        {"name: capitals, single spaces and one apostrophe", Type::Name, 0, "jOHN  o'ne'il",
         "John O'neil"},
        {"email: one at sign, no double dots", Type::EmailAddress, 0, "a..b@@c.d", "a.b@c.d"},
        {"pin with a limit", Type::Pin, 4, "12a345", "1234"},
        {"limit counts code points", Type::Standard, 3, "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F",
         "\xC3\xA4\xC3\xB6\xC3\xBC"},
    };
    auto field = MakeField();
    for (const auto& row : rows) {
        // One field serves all rows, so it is emptied first; otherwise the previous row's text
        // would be carried into this one.
        field->SetTextWithoutNotify("");
        field->SetContentType(row.type);
        field->SetCharacterLimit(row.limit);
        events->ClickOn(*field->sceneObject());
        ASSERT_TRUE(field->isFocused()) << row.name;
        events->TypeText(row.typed);
        EXPECT_EQ(field->text(), row.expected) << row.name;
        events->PressKey(TextInputKey::Return);
        EXPECT_FALSE(field->isFocused()) << row.name;
    }
}

TEST_F(InputWidgetsTest, InputFieldReportsEachChangeAndTheEndOfEditing) {
    auto field = MakeField();
    std::vector<std::string> submits;
    field->onSubmit().Add(Vorn::Delegate<void(std::string)>::FromCallable(
        [&](std::string t) { submits.push_back(t); }));
    EXPECT_TRUE(placeholder->enabled());
    events->TypeText("ignored");  // not selected yet
    events->ClickOn(*field->sceneObject());
    events->TypeText("ab");
    events->PressKey(TextInputKey::Backspace);
    EXPECT_FALSE(placeholder->enabled());
    EXPECT_EQ(label->text(), "a");
    events->PressKey(TextInputKey::Return);
    // Each typed character and the Backspace report on their own: "a", "ab", "a". Text typed
    // without the focus reports nothing.
    EXPECT_EQ(changes, (Strings{"a", "ab", "a"}));
    EXPECT_EQ(ends, (Strings{"a"}));
    EXPECT_EQ(submits, (Strings{"a"}));
    events->TypeText("zz");  // editing ended
    EXPECT_EQ(field->text(), "a");

    // Escape gives back the text of the start; a press elsewhere ends the editing as it is.
    events->ClickOn(*field->sceneObject());
    events->TypeText("bc");
    events->PressKey(TextInputKey::Escape);
    EXPECT_EQ(field->text(), "a");
    EXPECT_TRUE(field->wasCanceled());
    events->ClickOn(*field->sceneObject());
    events->TypeText("d");
    // Far from the field at the canvas centre, so the press lands outside it.
    events->Click({10, 10});
    EXPECT_FALSE(field->isFocused());
    // Return, Escape and the click elsewhere each end the editing once, with the text as it then
    // stands: "a", the restored "a", and "ad". Of the three only Return submits, so `submits`
    // keeps its single entry.
    EXPECT_EQ(ends, (Strings{"a", "a", "ad"}));
    EXPECT_EQ(submits, (Strings{"a"}));

    field->SetContentType(InputField::ContentType::Password);
    // One asterisk for each character of "ad"; the label changes with the type, without any
    // typing.
    EXPECT_EQ(label->text(), "**");
    field->SetInteractable(false);
    events->ClickOn(*field->sceneObject());
    EXPECT_FALSE(field->isFocused());
}

TEST_F(InputWidgetsTest, MultiLineFieldTakesNewLines) {
    auto field = MakeField();
    field->SetLineType(InputField::LineType::MultiLineNewline);
    events->ClickOn(*field->sceneObject());
    events->TypeText("one\ntwo");
    // With this line type Return adds a line break to the text and the field keeps the focus.
    events->PressKey(TextInputKey::Return);
    EXPECT_TRUE(field->isFocused());
    EXPECT_EQ(field->text(), "one\ntwo\n");
    field->SetLineType(InputField::LineType::SingleLine);
    // Going back to a single line removes both line breaks from the text already there.
    EXPECT_EQ(field->text(), "onetwo");
}

TEST_F(InputWidgetsTest, DropdownOpensAListAndSelectsAnItem) {
    auto object = Element("dropdown", {0, 0}, {160, 30});
    object->AddComponent<Image>();
    auto dropdown = object->AddComponent<Dropdown>();
    auto caption = Element("caption", {0, 0}, {160, 30}, object)->AddComponent<Text>();
    // The caption covers the whole dropdown, so it must not take the clicks meant for it.
    caption->SetRaycastTarget(false);
    dropdown->SetCaptionText(caption);
    dropdown->AddOptions(Strings{"Archers", "Knights", "Mages"});
    std::vector<int> values;
    dropdown->onValueChanged().Add(Vorn::Delegate<void(std::int32_t)>::FromCallable(
        [&](std::int32_t v) { values.push_back(v); }));
    EXPECT_EQ(caption->text(), "Archers");

    events->ClickOn(*object);
    ASSERT_TRUE(dropdown->IsExpanded());
    auto items = dropdown->ListItems();
    ASSERT_EQ(items.size(), 3u);
    events->ClickOn(*items[2]);
    EXPECT_FALSE(dropdown->IsExpanded());
    EXPECT_EQ(dropdown->value(), 2);
    EXPECT_EQ(caption->text(), "Mages");
    player.Step(0.02f);

    struct Row {
        const char* name;
        // The second row looks up the list items when it runs, since the list they belong to is
        // opened only just before.
        std::function<void()> act;
    } closers[] = {
        {"a click outside the list",
         [&] {
             events->Click({20, 20});
         }},
        {"a click on the chosen item", [&] { events->ClickOn(*dropdown->ListItems()[2]); }},
    };
    for (const auto& row : closers) {
        events->ClickOn(*object);
        ASSERT_TRUE(dropdown->IsExpanded()) << row.name;
        row.act();
        EXPECT_FALSE(dropdown->IsExpanded()) << row.name;
        player.Step(0.02f);
    }
    // Neither way of closing reports a change: choosing the already chosen item leaves the value
    // at 2.
    EXPECT_EQ(values, (std::vector<int>{2}));
    // Values are clamped to the three options: 7 becomes 2, which is already set and reports
    // nothing, while -1 becomes 0 and is reported.
    dropdown->SetValue(7);
    EXPECT_EQ(dropdown->value(), 2);
    dropdown->SetValue(-1);
    EXPECT_EQ(values, (std::vector<int>{2, 0}));
}
