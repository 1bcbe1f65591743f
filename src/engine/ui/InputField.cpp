/*
 * Keeps an editable text, filters what goes into it and shows the result on a label. Text arrives
 * in two ways: Set filters a whole value from its start, while OnTextInput adds characters one at
 * a time at the caret; both ask Validate and refresh the label before onValueChanged runs.
 * ActivateInputField stores the text to go back to, and DeactivateInputField restores it after a
 * cancel, then calls onEndEdit. The text is stored as UTF-8, but the caret and the limit count
 * code points, so methods decode it before they index it.
 */
#include "engine/ui/InputField.h"

#include <algorithm>

#include "base/Utf8.h"
#include "engine/SceneObject.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"

namespace Engine::UI {

namespace {

bool IsAsciiUpper(char32_t c) {
    return c >= U'A' && c <= U'Z';
}
bool IsAsciiLower(char32_t c) {
    return c >= U'a' && c <= U'z';
}
bool IsDigit(char32_t c) {
    return c >= U'0' && c <= U'9';
}
// Letters beyond ASCII count as letters without case.
bool IsLetter(char32_t c) {
    return IsAsciiUpper(c) || IsAsciiLower(c) || c > 0x7F;
}

constexpr std::u32string_view EMAIL_SPECIAL_CHARACTERS = U"!#$%&'*+-/=?^_`{|}~";

// A space or apostrophe of a name may not touch another one.
bool TouchesSeparator(const std::u32string& text, int pos) {
    // `pos` is a gap between characters: the new one would land between text[pos - 1] and
    // text[pos]. In "Al B" the gaps 2 and 3 touch the space, gap 1 doesn't.
    auto separator = [](char32_t c) { return c == U' ' || c == U'\''; };
    std::size_t at = static_cast<std::size_t>(pos);
    return (pos > 0 && separator(text[at - 1])) || (at < text.size() && separator(text[at]));
}

}  // namespace

// The label is held weakly, so the field doesn't keep it alive; once it is gone, UpdateLabel
// passes over it.
void InputField::SetTextComponent(const std::shared_ptr<Text>& text) {
    _textComponent = text;
    UpdateLabel();
}

void InputField::SetPlaceholder(const std::shared_ptr<Graphic>& placeholder) {
    _placeholder = placeholder;
    UpdateLabel();
}

void InputField::SetCharacterLimit(int limit) {
    // Negative limits become 0, no limit. Filtering the present text again cuts it to fit: a limit
    // of 3 turns "hello" into "hel" and calls onValueChanged.
    _characterLimit = std::max(0, limit);
    Set(_text, true);
}

void InputField::SetContentType(ContentType type) {
    _contentType = type;
    // Standard and Autocorrected leave the line type alone, and Custom leaves all three settings
    // as they were. The other types force a single line.
    switch (type) {
        case ContentType::Standard:
            _inputType = InputType::Standard, _validation = CharacterValidation::None;
            break;
        case ContentType::Autocorrected:
            _inputType = InputType::AutoCorrect, _validation = CharacterValidation::None;
            break;
        case ContentType::IntegerNumber:
            _lineType = LineType::SingleLine, _inputType = InputType::Standard,
            _validation = CharacterValidation::Integer;
            break;
        case ContentType::DecimalNumber:
            _lineType = LineType::SingleLine, _inputType = InputType::Standard,
            _validation = CharacterValidation::Decimal;
            break;
        case ContentType::Alphanumeric:
            _lineType = LineType::SingleLine, _inputType = InputType::Standard;
            _validation = CharacterValidation::Alphanumeric;
            break;
        case ContentType::Name:
            _lineType = LineType::SingleLine, _inputType = InputType::Standard,
            _validation = CharacterValidation::Name;
            break;
        case ContentType::EmailAddress:
            _lineType = LineType::SingleLine, _inputType = InputType::Standard;
            _validation = CharacterValidation::EmailAddress;
            break;
        case ContentType::Password:
            _lineType = LineType::SingleLine, _inputType = InputType::Password,
            _validation = CharacterValidation::None;
            break;
        case ContentType::Pin:
            _lineType = LineType::SingleLine, _inputType = InputType::Password,
            _validation = CharacterValidation::Integer;
            break;
        case ContentType::Custom:
            break;
    }
    // The present text has to pass the new rules as well: "12ab" becomes "12" under IntegerNumber,
    // and onValueChanged tells of it.
    Set(_text, true);
}

void InputField::SetLineType(LineType type) {
    _lineType = type;
    if (type != LineType::SingleLine && _contentType != ContentType::Standard &&
        _contentType != ContentType::Autocorrected) {
        _contentType = ContentType::Standard;
    }
    // Going to SingleLine drops line breaks and tabs from the present text: "a", a line break and
    // "b" become "ab".
    Set(_text, true);
}

void InputField::SetInputType(InputType type) {
    _inputType = type;
    // Custom marks settings chosen one by one, which no longer follow a content type. The input
    // type changes only how the text is shown, so the label is refreshed but the text isn't
    // filtered again.
    _contentType = ContentType::Custom;
    UpdateLabel();
}

void InputField::SetCharacterValidation(CharacterValidation validation) {
    _validation = validation;
    _contentType = ContentType::Custom;
    Set(_text, true);
}

void InputField::SetCaretPosition(int position) {
    // The position counts code points, not bytes: "é" takes two bytes in UTF-8 but is one step of
    // the caret.
    _caret = std::clamp(position, 0, static_cast<int>(Vorn::Utf8::Length(_text)));
}

// Judges `c` as if put in before text[pos], so `pos` must lie between 0 and the text's length; the
// code reads text[pos - 1] without a further check. The text itself isn't changed, and the answer
// may be another character than `c`, as when Name changes the case.
char32_t InputField::Validate(const std::u32string& text, int pos, char32_t c) const {
    std::size_t at = static_cast<std::size_t>(pos);
    switch (_validation) {
        case CharacterValidation::None:
            return c;
        case CharacterValidation::Integer:
        case CharacterValidation::Decimal: {
            // Nothing goes before a leading minus sign.
            if (pos == 0 && !text.empty() && text[0] == U'-')
                return 0;
            if (IsDigit(c))
                return c;
            if (c == U'-' && pos == 0)
                return c;
            // One separator in all, be it a point or a comma: set as a whole, "1.2,3" becomes
            // "1.23".
            if ((c == U'.' || c == U',') && _validation == CharacterValidation::Decimal &&
                text.find_first_of(U".,") == std::u32string::npos) {
                return c;
            }
            return 0;
        }
        case CharacterValidation::Alphanumeric:
            return IsAsciiUpper(c) || IsAsciiLower(c) || IsDigit(c) ? c : 0;
        case CharacterValidation::Name:
            if (IsLetter(c)) {
                // Words start upper case and go on lower case.
                bool wordStart = pos == 0 || text[at - 1] == U' ';
                if (IsAsciiLower(c) && wordStart)
                    return c - U'a' + U'A';
                // An upper case letter may also follow an apostrophe, so "O'Brien" stays as it is
                // while "JOHN" becomes "John". Letters beyond ASCII pass with their case
                // unchanged.
                if (IsAsciiUpper(c) && pos > 0 && text[at - 1] != U' ' && text[at - 1] != U'\'')
                    return c - U'A' + U'a';
                return c;
            }
            // The whole text may hold one apostrophe, not one for each word.
            if (c == U'\'' && text.find(U'\'') == std::u32string::npos &&
                !TouchesSeparator(text, pos))
                return c;
            if (c == U' ' && pos != 0 && !TouchesSeparator(text, pos))
                return c;
            return 0;
        case CharacterValidation::EmailAddress: {
            if (IsAsciiUpper(c) || IsAsciiLower(c) || IsDigit(c))
                return c;
            if (c == U'@' && text.find(U'@') == std::u32string::npos)
                return c;
            if (EMAIL_SPECIAL_CHARACTERS.find(c) != std::u32string_view::npos)
                return c;
            if (c == U'.') {
                char32_t before = pos > 0 ? text[at - 1] : U' ';
                char32_t after = at < text.size() ? text[at] : U'\n';
                if (before != U'.' && after != U'.')
                    return c;
            }
            return 0;
        }
    }
    return 0;
}

// Builds the text anew, judging each character against those accepted before it. Refused
// characters don't use up the limit: with Integer and a limit of 3, "1a234" gives "123".
void InputField::Set(const std::string& value, bool notify) {
    std::u32string input = Vorn::Utf8::Decode(value);
    std::erase(input, U'\0');
    if (_lineType == LineType::SingleLine)
        std::erase_if(input, [](char32_t c) { return c == U'\n' || c == U'\t'; });
    std::u32string accepted;
    for (char32_t c : input) {
        if (_characterLimit > 0 && static_cast<int>(accepted.size()) >= _characterLimit)
            break;
        char32_t validated = Validate(accepted, static_cast<int>(accepted.size()), c);
        if (validated != 0)
            accepted.push_back(validated);
    }
    std::string result = Vorn::Utf8::Encode(accepted);
    bool changed = result != _text;
    _text = std::move(result);
    // While editing, the caret stays where it was unless the text became shorter than that;
    // otherwise it goes to the end.
    _caret = std::min(_caret, static_cast<int>(accepted.size()));
    if (!_editing)
        _caret = static_cast<int>(accepted.size());
    UpdateLabel();
    // The text, caret and label are already up to date here, so a handler may read the field or
    // set it again.
    if (changed && notify)
        _onValueChanged.Invoke(_text);
}

void InputField::UpdateLabel() {
    if (auto label = textComponent()) {
        std::u32string shown = Vorn::Utf8::Decode(_text);
        std::u32string composing = Vorn::Utf8::Decode(_composition);
        // The insert position is capped because a string insert past the end throws.
        shown.insert(std::min(static_cast<std::size_t>(_caret), shown.size()), composing);
        if (_inputType == InputType::Password) {
            // One star for each code point, those of the composition included, so the number of
            // stars matches the characters rather than the bytes.
            label->SetText(std::string(shown.size(), '*'));
        } else {
            label->SetText(Vorn::Utf8::Encode(shown));
        }
    }
    if (auto shown = placeholder())
        shown->SetEnabled(_text.empty() && _composition.empty());
}

// A read-only field can still be activated and ended; this check is what keeps typing, composing
// and Backspace from changing it.
bool InputField::CanEdit() const {
    return _editing && !_readOnly && isActiveAndEnabled() && IsInteractable();
}

void InputField::ActivateInputField() {
    // A press may both select and click the field, and each calls this. The second call must not
    // store a half-edited text as the one Escape goes back to.
    if (_editing || !isActiveAndEnabled() || !IsInteractable())
        return;
    _editing = true;
    _wasCanceled = false;
    _originalText = _text;
    _caret = static_cast<int>(Vorn::Utf8::Length(_text));
}

void InputField::DeactivateInputField() {
    if (!_editing)
        return;
    // Cleared before any event is called, so a handler that ends the editing again returns at
    // once. It also makes Set move the caret to the end of the restored text.
    _editing = false;
    // What was being composed was never typed.
    _composition.clear();
    // After a cancel, onValueChanged comes first if the text differs, then onEndEdit with the
    // restored text.
    if (_wasCanceled)
        Set(_originalText, true);
    UpdateLabel();
    _onEndEdit.Invoke(_text);
}

void InputField::OnSelect(BaseEventData& eventData) {
    Selectable::OnSelect(eventData);
    ActivateInputField();
}

void InputField::OnDeselect(BaseEventData& eventData) {
    DeactivateInputField();
    Selectable::OnDeselect(eventData);
}

void InputField::OnPointerClick(PointerEventData& eventData) {
    if (eventData.button == PointerEventData::InputButton::Left)
        ActivateInputField();
}

void InputField::OnSubmit(BaseEventData&) {
    if (!isActiveAndEnabled() || !IsInteractable())
        return;
    if (!_editing)
        ActivateInputField();
}

void InputField::OnTextInput(const std::string& typed) {
    // Committed text takes the composition's place.
    if (!_composition.empty()) {
        _composition.clear();
        // Refreshed at once, since the characters below may all be refused and the label would go
        // on showing the old composition.
        UpdateLabel();
    }
    for (char32_t c : Vorn::Utf8::Decode(typed)) {
        // A handler of the previous character may have ended the editing.
        if (!CanEdit())
            return;
        if (c == U'\n' && _lineType != LineType::MultiLineNewline) {
            // Return in a one-line field ends the editing.
            OnTextInputKey(TextInputKey::Return);
            return;
        }
        // Other control characters, tab among them, are skipped and don't end the input.
        if (c != U'\n' && c < 0x20)
            continue;
        // Text and caret are read anew for each character, because a handler of onValueChanged may
        // have set either.
        std::u32string current = Vorn::Utf8::Decode(_text);
        _caret = std::min(_caret, static_cast<int>(current.size()));
        // A full field drops the rest of the input, not just this character.
        if (_characterLimit > 0 && static_cast<int>(current.size()) >= _characterLimit)
            return;
        char32_t validated = Validate(current, _caret, c);
        if (validated == 0)
            continue;
        current.insert(current.begin() + _caret, validated);
        ++_caret;
        // Each typed character is a change of its own.
        _text = Vorn::Utf8::Encode(current);
        UpdateLabel();
        _onValueChanged.Invoke(_text);
    }
}

void InputField::OnTextInputKey(TextInputKey key) {
    // While composing, the editing keys work on the composition, in the input method.
    if (!_editing || !_composition.empty())
        return;
    switch (key) {
        case TextInputKey::Backspace: {
            if (!CanEdit() || _caret == 0)
                return;
            std::u32string current = Vorn::Utf8::Decode(_text);
            // Removes one code point, so a letter followed by a separate combining mark takes two
            // presses.
            current.erase(static_cast<std::size_t>(_caret - 1), 1);
            --_caret;
            _text = Vorn::Utf8::Encode(current);
            UpdateLabel();
            _onValueChanged.Invoke(_text);
            return;
        }
        case TextInputKey::Return:
            if (_lineType == LineType::MultiLineNewline) {
                // This doesn't loop: OnTextInput hands a line break back as Return only for the
                // other line types. Here it passes the limit and the validation like any
                // character.
                OnTextInput("\n");
                return;
            }
            // onSubmit runs while the field still counts as focused, ahead of onEndEdit.
            _onSubmit.Invoke(_text);
            break;
        case TextInputKey::Escape:
            _wasCanceled = true;
            break;
    }
    // Ending the editing also gives up the selection, so the next press starts anew.
    auto system = EventSystem::current();
    // A selected field ends its editing through OnDeselect when the selection is cleared. One
    // activated without being selected gets no such call and has to end it here.
    if (system && system->currentSelectedGameObject() == sceneObject()) {
        system->SetSelectedGameObject(nullptr);
    } else {
        DeactivateInputField();
    }
}

void InputField::OnTextComposition(const std::string& composition, int) {
    // The input method keeps its own caret; the field shows the composition
    // whole at its own.
    std::string shown = CanEdit() ? composition : std::string();
    if (shown == _composition)
        return;
    _composition = std::move(shown);
    UpdateLabel();
}

}  // namespace Engine::UI
