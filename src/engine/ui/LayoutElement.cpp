/*
 * Stores layout sizes set by hand and marks the layout for a rebuild when one really changes.
 */
#include "engine/ui/LayoutElement.h"
#include "engine/ComponentCast.h"

#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/RectTransform.h"

namespace Engine::UI {

void LayoutElement::SetIgnoreLayout(bool ignore) {
    if (ignore == _ignoreLayout)
        return;
    _ignoreLayout = ignore;
    SetDirty();
}

void LayoutElement::Set(float& field, float value) {
    if (field == value)
        return;
    field = value;
    SetDirty();
}

void LayoutElement::SetLayoutPriority(int priority) {
    if (priority == _layoutPriority)
        return;
    _layoutPriority = priority;
    SetDirty();
}

void LayoutElement::SetDirty(bool evenWhenInactive) {
    // OnDisable passes true, so that the surrounding layout is still rebuilt without this element
    // when IsActive already answers false.
    if (evenWhenInactive || IsActive()) {
        LayoutRebuilder::MarkLayoutForRebuild(ComponentCast<RectTransform>(transform()));
    }
}

}  // namespace Engine::UI
