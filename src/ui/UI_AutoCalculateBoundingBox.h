#pragma once

#include <cstdint>
#include <map>

#include "ui/UI_CalculateBoundingBox.h"

namespace Vorn::Framework::UI {

// A box as high as the sum of the heights its child boxes report, one report
// per child (by the child's instance id). Bottom-aligned, it moves up by what
// it grows past its standard height. Main thread only.
class UI_AutoCalculateBoundingBox : public UI_CalculateBoundingBox {
public:
    bool BottomAlign() const { return _bottomAlign; }
    void SetBottomAlign(bool value) { _bottomAlign = value; }
    const std::map<std::int32_t, Engine::Vector2>& cacheChildSize() const { return _cacheChildSize; }

    // A child's size; a repeated report of the same size changes nothing.
    void CalculateBoundingBox(std::int32_t instanceid, Engine::Vector2 addChildSize);
    // Forgets a child's report; the height stays until the next report.
    void ReleaseCalculateBoundingBox(std::int32_t instanceid);

    std::string TypeName() const override { return "UI_AutoCalculateBoundingBox"; }

private:
    bool _bottomAlign = false;
    std::map<std::int32_t, Engine::Vector2> _cacheChildSize;
};

}  // namespace Vorn::Framework::UI
