/*
 * Keeps a list of options and a chosen index, mirrors the chosen option into a caption text and
 * image, and builds a popup list in code when clicked. Show creates two object trees: a
 * full-canvas blocker and, above it, a list with one toggle per option. Pressing an item runs
 * OnSelectItem, which stores the index through Set and then closes the popup; pressing the blocker
 * only closes it. Hide tears both trees down, so each opening builds the items afresh from the
 * current options.
 */
#include "engine/ui/Dropdown.h"

#include <algorithm>

#include "engine/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

namespace Engine::UI {

namespace {

// The list draws above everything on its canvas, the blocker just below it.
constexpr int LIST_SORTING_ORDER = 30000;

// The cast is unchecked, so it holds only for objects created with a RectTransform, as CreateRect
// makes them.
std::shared_ptr<RectTransform> RectOf(const std::shared_ptr<SceneObject>& object) {
    return std::static_pointer_cast<RectTransform>(object->transform());
}

// The new object takes its parent's layer, or layer 0 when the parent has no scene object.
std::shared_ptr<SceneObject> CreateRect(const std::string& name, const std::shared_ptr<Transform>& parent) {
    auto object = SceneObject::Create<RectTransform>(name);
    object->transform()->SetParent(parent, false);
    object->SetLayer(parent->sceneObject() ? parent->sceneObject()->layer() : 0);
    return object;
}

// Anchors on the parent's opposite corners with no size delta make the rect match its parent and
// follow its size.
void Stretch(RectTransform& rect) {
    rect.SetAnchorMin({0, 0});
    rect.SetAnchorMax({1, 1});
    rect.SetSizeDelta({0, 0});
    rect.SetAnchoredPosition({0, 0});
}

}  // namespace

void Dropdown::SetOptions(std::vector<OptionData> options) {
    _options = std::move(options);
    RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
    for (const auto& text : texts) _options.push_back({text, nullptr});
    RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<OptionData>& options) {
    _options.insert(_options.end(), options.begin(), options.end());
    RefreshShownValue();
}

// The index goes back to 0 along with the options, and listeners are not told of the change.
void Dropdown::ClearOptions() {
    _options.clear();
    _value = 0;
    RefreshShownValue();
}

void Dropdown::SetCaptionText(const std::shared_ptr<Text>& text) {
    _captionText = text;
    RefreshShownValue();
}

void Dropdown::SetCaptionImage(const std::shared_ptr<Image>& image) {
    _captionImage = image;
    RefreshShownValue();
}

// Out-of-range values are pulled to the nearest option: with three options, 7 becomes 2 and -1
// becomes 0. The empty case is handled apart because std::clamp needs its upper bound, here -1,
// not to be below 0. An unchanged index returns early, so listeners hear only real changes.
void Dropdown::Set(int value, bool notify) {
    int clamped = _options.empty() ? 0 : std::clamp(value, 0, static_cast<int>(_options.size()) - 1);
    if (clamped == _value) return;
    _value = clamped;
    RefreshShownValue();
    if (notify) _onValueChanged.Invoke(_value);
}

void Dropdown::RefreshShownValue() {
    const OptionData* shown = _options.empty() ? nullptr : &_options[static_cast<std::size_t>(_value)];
    if (auto caption = captionText()) caption->SetText(shown ? shown->text : std::string());
    if (auto image = captionImage()) {
        image->SetSprite(shown ? shown->image : nullptr);
        // An image without a sprite would draw as a solid rect in its colour, so it is disabled
        // when the option has no picture.
        image->SetEnabled(shown && shown->image);
    }
}

bool Dropdown::IsExpanded() const { return !Object::IsNull(_list); }

std::vector<std::shared_ptr<SceneObject>> Dropdown::ListItems() const {
    std::vector<std::shared_ptr<SceneObject>> items;
    for (const auto& weak : _items) {
        // The items are held weakly, so entries whose object is gone are skipped.
        if (auto item = weak.lock(); !Object::IsNull(item)) items.push_back(item);
    }
    return items;
}

void Dropdown::OnPointerClick(PointerEventData& eventData) {
    if (eventData.button == PointerEventData::InputButton::Left) Show();
}

void Dropdown::Show() {
    if (IsExpanded() || !isActiveAndEnabled() || !IsInteractable()) return;
    auto own = ComponentCast<RectTransform>(transform());
    std::shared_ptr<Canvas> canvas;
    // Walks up from the dropdown itself to the nearest Canvas; without one, Show leaves before
    // creating anything.
    for (auto t = transform(); t && !canvas; t = t->parent()) {
        if (auto owner = t->sceneObject()) canvas = owner->GetComponent<Canvas>();
    }
    if (!own || !canvas) return;
    auto rootCanvas = canvas->rootCanvas();
    auto self = std::static_pointer_cast<Dropdown>(shared_from_this());

    // The blocker covers the whole root canvas and closes the list when pressed.
    _blocker = CreateRect("Blocker", rootCanvas->transform());
    Stretch(*RectOf(_blocker));
    auto blockerCanvas = _blocker->AddComponent<Canvas>();
    blockerCanvas->SetOverrideSorting(true);
    blockerCanvas->SetSortingOrder(LIST_SORTING_ORDER - 1);
    _blocker->AddComponent<Image>()->SetColor({0, 0, 0, 0});
    // The callbacks hold the dropdown weakly, so an open popup does not keep it alive.
    std::weak_ptr<Dropdown> weakSelf = self;
    _blocker->AddComponent<Button>()->onClick().Add(Vorn::Delegate<void()>::FromCallable([weakSelf] {
        if (auto dropdown = weakSelf.lock()) dropdown->Hide();
    }));

    // An item height of zero or less falls back to the dropdown's own height.
    float height = _itemHeight > 0 ? _itemHeight : own->rect().height;
    _list = CreateRect("Dropdown List", own);
    auto listRect = RectOf(_list);
    // Anchored to the dropdown's bottom edge with its pivot at the top, the list hangs below it at
    // the same width. Three options of height 20 make it 60 high.
    listRect->SetAnchorMin({0, 0});
    listRect->SetAnchorMax({1, 0});
    listRect->SetPivot({0.5f, 1});
    listRect->SetSizeDelta({0, height * static_cast<float>(_options.size())});
    listRect->SetAnchoredPosition({0, 0});
    auto listCanvas = _list->AddComponent<Canvas>();
    listCanvas->SetOverrideSorting(true);
    listCanvas->SetSortingOrder(LIST_SORTING_ORDER);
    _list->AddComponent<Image>();

    auto caption = captionText();
    _items.clear();
    for (std::size_t i = 0; i < _options.size(); ++i) {
        auto item = CreateRect("Item " + std::to_string(i) + ": " + _options[i].text, listRect);
        auto itemRect = RectOf(item);
        itemRect->SetAnchorMin({0, 1});
        itemRect->SetAnchorMax({1, 1});
        itemRect->SetPivot({0.5f, 1});
        itemRect->SetSizeDelta({0, height});
        // Items stack downwards from the list's top edge: at height 20, item 2 sits at -40.
        itemRect->SetAnchoredPosition({0, -height * static_cast<float>(i)});
        auto background = item->AddComponent<Image>();
        auto toggle = item->AddComponent<Toggle>();
        toggle->SetTargetGraphic(background);
        // Marks the current option without raising a change, since showing the list is not a
        // selection.
        toggle->SetIsOnWithoutNotify(static_cast<int>(i) == _value);
        auto label = CreateRect("Item Label", itemRect);
        Stretch(*RectOf(label));
        auto text = label->AddComponent<Text>();
        text->SetText(_options[i].text);
        text->SetRaycastTarget(false);
        if (caption) {
            text->SetFont(caption->font());
            text->SetFontSize(caption->fontSize());
            text->SetColor(caption->color());
            text->SetAlignment(caption->alignment());
        }
        int index = static_cast<int>(i);
        std::weak_ptr<Toggle> weakToggle = toggle;
        toggle->onValueChanged().Add(Vorn::Delegate<void(bool)>::FromCallable([weakSelf, weakToggle, index](bool) {
            auto dropdown = weakSelf.lock();
            auto pressed = weakToggle.lock();
            if (!dropdown || !pressed) return;
            // Pressing the option already chosen switches its toggle off. It is put back on
            // silently, so this callback does not run again, and the press still counts as a
            // selection.
            if (!pressed->isOn()) pressed->SetIsOnWithoutNotify(true);
            dropdown->OnSelectItem(index);
        }));
        _items.push_back(item);
    }
}

// When the index is already current, Set does nothing, but the list still closes.
void Dropdown::OnSelectItem(int index) {
    Set(index, true);
    Hide();
}

void Dropdown::Hide() {
    // Called from the list's own callbacks: the objects go at the end of the
    // frame, but stop taking pointers at once.
    for (auto* object : {&_list, &_blocker}) {
        // With nothing open both pointers are null and are passed over, so an extra call is
        // harmless.
        if (!Object::IsNull(*object)) {
            (*object)->SetActive(false);
            Object::Destroy(*object);
        }
        object->reset();
    }
    _items.clear();
}

}  // namespace Engine::UI
