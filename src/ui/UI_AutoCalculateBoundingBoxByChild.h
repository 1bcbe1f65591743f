#pragma once

#include <memory>
#include <vector>

#include "ui/UI_CalculateBoundingBox.h"

namespace Engine::UI {
class RectTransform;
}

namespace Vorn::Framework::UI {

class Custom_ContentSizeFilter;
class UI_AutoCalculateBoundingBox;

// A box as high as its listed children stacked with CellSpace between them
// and V_Boder above and below (at least its standard height). It recalculates
// whenever one of the listed fitters changes size, and reports its size to the
// nearest auto box above it. Main thread only.
class UI_AutoCalculateBoundingBoxByChild : public UI_CalculateBoundingBox {
public:
    float H_Boder() const { return _hBoder; }
    void SetH_Boder(float value) { _hBoder = value; }
    float V_Boder() const { return _vBoder; }
    void SetV_Boder(float value) { _vBoder = value; }
    float CellSpace() const { return _cellSpace; }
    void SetCellSpace(float value) { _cellSpace = value; }
    const std::vector<std::weak_ptr<Engine::UI::RectTransform>>& needCalcRectList() const { return _needCalcRectList; }
    void SetNeedCalcRectList(std::vector<std::weak_ptr<Engine::UI::RectTransform>> list) { _needCalcRectList = std::move(list); }
    const std::vector<std::weak_ptr<Custom_ContentSizeFilter>>& changesRectList() const { return _changesRectList; }
    void SetChangesRectList(std::vector<std::weak_ptr<Custom_ContentSizeFilter>> list) { _changesRectList = std::move(list); }
    std::shared_ptr<UI_AutoCalculateBoundingBox> ui_AutoCalculateBoundingBox() const { return _enclosing.lock(); }

    void Recalculate();

    std::string TypeName() const override { return "UI_AutoCalculateBoundingBoxByChild"; }
    void Awake() override;
    void OnDestroy() override;

private:
    float _hBoder = 0;
    float _vBoder = 0;
    float _cellSpace = 0;
    std::vector<std::weak_ptr<Engine::UI::RectTransform>> _needCalcRectList;
    std::vector<std::weak_ptr<Custom_ContentSizeFilter>> _changesRectList;
    std::weak_ptr<UI_AutoCalculateBoundingBox> _enclosing;
};

}  // namespace Vorn::Framework::UI
