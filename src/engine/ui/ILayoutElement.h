#pragma once

// The layout interfaces. Layout runs in two passes per axis, horizontal first:
// elements report their sizes bottom up (CalculateLayoutInput*), then
// controllers set rects top down (SetLayout*), self controllers on an object
// before the groups that move its children.
namespace Engine::UI {

// Something with a size the layout asks for. A negative value means "no
// opinion" and leaves the choice to another element on the same object; of
// several, the one with the highest layoutPriority wins.
class ILayoutElement {
public:
    virtual ~ILayoutElement() = default;
    virtual void CalculateLayoutInputHorizontal() = 0;
    virtual void CalculateLayoutInputVertical() = 0;
    virtual float minWidth() const = 0;
    virtual float preferredWidth() const = 0;
    virtual float flexibleWidth() const = 0;
    virtual float minHeight() const = 0;
    virtual float preferredHeight() const = 0;
    virtual float flexibleHeight() const = 0;
    virtual int layoutPriority() const = 0;
};

// Something that sets rects during the layout.
class ILayoutController {
public:
    virtual ~ILayoutController() = default;
    virtual void SetLayoutHorizontal() = 0;
    virtual void SetLayoutVertical() = 0;
};

// A controller of its object's children.
class ILayoutGroup : public virtual ILayoutController {};

// A controller of its own object's rect.
class ILayoutSelfController : public virtual ILayoutController {};

// An object that layout groups leave alone when ignoreLayout is true.
class ILayoutIgnorer {
public:
    virtual ~ILayoutIgnorer() = default;
    virtual bool ignoreLayout() const = 0;
};

}  // namespace Engine::UI
