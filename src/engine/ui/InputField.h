#pragma once

#include <memory>
#include <string>

#include "base/Event.h"
#include "engine/ui/Selectable.h"

namespace Engine::UI {

class Graphic;
class Text;

// An editable text line or box. Selecting it (a press, a click) starts the
// editing; while editing it takes the text typed through the event system,
// filtered by its character validation and limit, and calls onValueChanged
// with the whole text after each change. Editing ends on Return (single line
// and submit modes), Escape (which restores the text of the start), or when
// another object is selected; each end calls onEndEdit with the text. It shows
// its text in textComponent (stars for passwords) and its placeholder while
// the text is empty. While an input method composes (IME), the composition
// shows at the caret without being part of the text; the editing keys are the
// input method's then, and the text it commits arrives as typed text.
// Main thread only.
class InputField : public Selectable,
                   public IPointerClickHandler,
                   public ISubmitHandler,
                   public ITextInputHandler {
public:
    enum class ContentType {
        Standard = 0,
        Autocorrected = 1,
        IntegerNumber = 2,
        DecimalNumber = 3,
        Alphanumeric = 4,
        Name = 5,
        EmailAddress = 6,
        Password = 7,
        Pin = 8,
        Custom = 9,
    };
    enum class LineType { SingleLine = 0, MultiLineSubmit = 1, MultiLineNewline = 2 };
    enum class InputType { Standard = 0, AutoCorrect = 1, Password = 2 };
    enum class CharacterValidation {
        None = 0,
        Integer = 1,
        Decimal = 2,
        Alphanumeric = 3,
        Name = 4,
        EmailAddress = 5
    };

    const std::string& text() const { return _text; }
    // Applies the limit and the validation; calls onValueChanged when the text changed.
    void SetText(const std::string& text) { Set(text, true); }
    void SetTextWithoutNotify(const std::string& text) { Set(text, false); }
    std::shared_ptr<Text> textComponent() const { return _textComponent.lock(); }
    void SetTextComponent(const std::shared_ptr<Text>& text);
    std::shared_ptr<Graphic> placeholder() const { return _placeholder.lock(); }
    void SetPlaceholder(const std::shared_ptr<Graphic>& placeholder);
    // Most code points the text may hold; 0 for no limit.
    int characterLimit() const { return _characterLimit; }
    void SetCharacterLimit(int limit);
    // Sets the line type, input type and validation that go with it.
    ContentType contentType() const { return _contentType; }
    void SetContentType(ContentType type);
    LineType lineType() const { return _lineType; }
    void SetLineType(LineType type);
    InputType inputType() const { return _inputType; }
    void SetInputType(InputType type);
    CharacterValidation characterValidation() const { return _validation; }
    void SetCharacterValidation(CharacterValidation validation);
    bool readOnly() const { return _readOnly; }
    void SetReadOnly(bool value) { _readOnly = value; }
    bool multiLine() const { return _lineType != LineType::SingleLine; }
    bool isFocused() const { return _editing; }
    bool wasCanceled() const { return _wasCanceled; }
    // Code points before the caret; typing goes there.
    int caretPosition() const { return _caret; }
    // The input method's text being composed at the caret; empty when none.
    const std::string& compositionString() const { return _composition; }
    void SetCaretPosition(int position);

    Vorn::Event<std::string>& onValueChanged() { return _onValueChanged; }
    Vorn::Event<std::string>& onEndEdit() { return _onEndEdit; }
    Vorn::Event<std::string>& onSubmit() { return _onSubmit; }

    void ActivateInputField();
    void DeactivateInputField();

    // The character `c` would become when typed at `position` of `text`; 0 rejects it.
    char32_t Validate(const std::u32string& text, int position, char32_t c) const;

    std::string TypeName() const override { return "InputField"; }
    void OnEnable() override { UpdateLabel(); }
    void OnDisable() override { DeactivateInputField(); }
    void OnSelect(BaseEventData& eventData) override;
    void OnDeselect(BaseEventData& eventData) override;
    void OnPointerClick(PointerEventData& eventData) override;
    void OnSubmit(BaseEventData& eventData) override;
    void OnTextInput(const std::string& text) override;
    void OnTextInputKey(TextInputKey key) override;
    void OnTextComposition(const std::string& composition, int cursor) override;

private:
    void Set(const std::string& text, bool notify);
    void UpdateLabel();
    bool CanEdit() const;

    std::string _text;
    std::string _originalText;
    std::weak_ptr<Text> _textComponent;
    std::weak_ptr<Graphic> _placeholder;
    int _characterLimit = 0;
    ContentType _contentType = ContentType::Standard;
    LineType _lineType = LineType::SingleLine;
    InputType _inputType = InputType::Standard;
    CharacterValidation _validation = CharacterValidation::None;
    bool _readOnly = false;
    bool _editing = false;
    bool _wasCanceled = false;
    int _caret = 0;
    std::string _composition;
    Vorn::Event<std::string> _onValueChanged;
    Vorn::Event<std::string> _onEndEdit;
    Vorn::Event<std::string> _onSubmit;
};

}  // namespace Engine::UI
