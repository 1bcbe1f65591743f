/*
 * Multiplies the scaler by the UI root's factor once; _applied makes later enables return early.
 */
#include "ui/UIEffectAutoModifyScale.h"

#include "engine/Transform.h"
#include "ui/KivoRoot.h"

namespace Vorn::Framework::UI {

void UIEffectAutoModifyScale::OnEnable() {
    if (_applied) return;
    _applied = true;
    transform()->SetLocalScale(_localScaler * KivoRoot::ScaleFactor());
}

}  // namespace Vorn::Framework::UI
