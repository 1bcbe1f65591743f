#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/Event.h"
#include "engine/ui/Selectable.h"

namespace Engine {
class SceneObject;
class Sprite;
}  // namespace Engine

namespace Engine::UI {

class Image;
class RectTransform;
class Text;
class Toggle;

// A button that shows the selected one of its options and, when clicked,
// opens a list of all of them below itself, over everything else, with a
// blocker behind it that closes the list on a click outside. Choosing an item
// sets value (calling onValueChanged when it changed) and closes the list.
// Main thread only.
class Dropdown : public Selectable, public IPointerClickHandler, public ISubmitHandler, public ICancelHandler {
public:
    struct OptionData {
        std::string text;
        std::shared_ptr<Sprite> image;
    };

    const std::vector<OptionData>& options() const { return _options; }
    void SetOptions(std::vector<OptionData> options);
    void AddOptions(const std::vector<std::string>& texts);
    void AddOptions(const std::vector<OptionData>& options);
    void ClearOptions();

    // The selected option's index, within the options (0 without options).
    int value() const { return _value; }
    void SetValue(int value) { Set(value, true); }
    void SetValueWithoutNotify(int value) { Set(value, false); }
    Vorn::Event<std::int32_t>& onValueChanged() { return _onValueChanged; }

    std::shared_ptr<Text> captionText() const { return _captionText.lock(); }
    void SetCaptionText(const std::shared_ptr<Text>& text);
    std::shared_ptr<Image> captionImage() const { return _captionImage.lock(); }
    void SetCaptionImage(const std::shared_ptr<Image>& image);
    // The height of one item of the opened list; 0 takes the dropdown's own height.
    float itemHeight() const { return _itemHeight; }
    void SetItemHeight(float height) { _itemHeight = height; }

    // Shows the selected option in the caption.
    void RefreshShownValue();
    void Show();
    void Hide();
    bool IsExpanded() const;
    // The opened list's item objects, in option order (empty while closed).
    std::vector<std::shared_ptr<SceneObject>> ListItems() const;

    std::string TypeName() const override { return "Dropdown"; }
    void OnPointerClick(PointerEventData& eventData) override;
    void OnSubmit(BaseEventData&) override { Show(); }
    void OnCancel(BaseEventData&) override { Hide(); }
    void OnDisable() override { Hide(); }

private:
    void Set(int value, bool notify);
    void OnSelectItem(int index);

    std::vector<OptionData> _options;
    int _value = 0;
    std::weak_ptr<Text> _captionText;
    std::weak_ptr<Image> _captionImage;
    float _itemHeight = 0;
    std::shared_ptr<SceneObject> _list;
    std::shared_ptr<SceneObject> _blocker;
    std::vector<std::weak_ptr<SceneObject>> _items;
    Vorn::Event<std::int32_t> _onValueChanged;
};

}  // namespace Engine::UI
