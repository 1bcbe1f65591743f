/*
 * Describes the UI components to the engine's component registry, so that their fields can be read
 * and written by name as Variant values. RegisterUIComponentTypes runs three groups in turn; each
 * registration names a base type through Inherit and then adds the component's own fields. Simple
 * accessors are bound directly, while record lists and weak references go through Custom and
 * WeakList, which pair a converter for reading with one for writing. For a record list the same
 * member names appear in the reader, the writer and recordFields, and the three have to change
 * together.
 */
#include "ui/UIComponentTypes.h"

#include <functional>
#include <string>
#include <vector>

#include "engine/content/ComponentRegistry.h"
#include "engine/content/Prefab.h"
#include "engine/content/Sprite.h"
#include "engine/content/SpriteAtlas.h"
#include "engine/render/Camera.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "ui/CopySize.h"
#include "ui/Custom_ContentSizeFilter.h"
#include "ui/DragImage.h"
#include "ui/DropImage.h"
#include "ui/KivoRoot.h"
#include "ui/NestTemplate.h"
#include "ui/RawImageAspectRatio.h"
#include "ui/SafeAreaPanel.h"
#include "ui/SwitchTextColor.h"
#include "ui/TextOffsetButton.h"
#include "ui/UIBlockPanel.h"
#include "ui/UIBlurLayer.h"
#include "ui/UIEffectAutoModifyScale.h"
#include "ui/UIEventTrigger.h"
#include "ui/UIFacade.h"
#include "ui/UIObjectList.h"
#include "ui/UIPlayEffect.h"
#include "ui/UIRayCaster.h"
#include "ui/UISeparateLineSort.h"
#include "ui/UISpriteList.h"
#include "ui/UIToggleTransition.h"
#include "ui/UI_AutoCalculateBoundingBox.h"
#include "ui/UI_AutoCalculateBoundingBoxByChild.h"
#include "ui/VornUIToggle.h"

namespace Vorn::Framework::UI {

namespace {

using Engine::Component;
using Engine::FieldInfo;
using Engine::FieldType;
using Engine::RecordMember;
using Engine::Type;
using Engine::Variant;
using Engine::VariantList;
using Engine::VariantRecord;

// A field over hand-written access to a component of type T.
template <class T>
FieldInfo Custom(std::string name, FieldType type, std::function<Variant(const T&)> get,
                 std::function<void(T&, const Variant&)> set, const Type* objectType = nullptr) {
    // Wraps typed accessors in the untyped signatures that FieldInfo holds, so one FieldInfo type
    // can describe fields of every component class.
    FieldInfo field;
    field.name = std::move(name);
    field.type = type;
    // Kept as a bare pointer, so the Type has to outlive the field. It stays null for fields that
    // do not refer to objects.
    field.objectType = objectType;
    // The cast is unchecked: the field may be used only on a component that really is a T. The
    // accessor is captured by copy, since the parameter is gone once Custom returns.
    field.get = [get](const Component& c) { return get(static_cast<const T&>(c)); };
    field.set = [set](Component& c, const Variant& v) { set(static_cast<T&>(c), v); };
    return field;
}

// A list of references held weakly (objects of the same window).
template <class T, class O>
FieldInfo WeakList(std::string name, std::function<std::vector<std::weak_ptr<O>>(const T&)> get,
                   std::function<void(T&, std::vector<std::weak_ptr<O>>)> set) {
    // Builds on Custom with strong references on the outside and weak ones inside the component.
    // The component therefore does not keep the listed objects alive; something else has to own
    // them.
    FieldInfo field = Custom<T>(
        std::move(name), FieldType::List,
        [get](const T& c) {
            VariantList list;
            // An expired reference is written as a null entry rather than skipped, so the length
            // and the positions of the list stay the same.
            for (const auto& weak : get(c))
                list.push_back(Variant(weak.lock()));
            return Variant(std::move(list));
        },
        [set](T& c, const Variant& v) {
            std::vector<std::weak_ptr<O>> list;
            // An object that is not an O turns to null in the cast and still takes its slot. Of
            // three entries with a wrong second one, the list keeps three and the second is empty.
            for (const auto& e : v.AsList())
                list.push_back(std::dynamic_pointer_cast<O>(e.AsObject()));
            set(c, std::move(list));
        },
        &Type::Of<O>());
    // The field itself is a List; this says what each entry holds, and objectType, passed to
    // Custom above, says of which class.
    field.elementType = FieldType::Object;
    return field;
}

// Reads a text member of a record, taking a null value as an empty string so that AsString is
// never asked to convert null.
std::string StringMember(const Variant& record, const char* name) {
    Variant value = record.Member(name);
    return value.IsNull() ? std::string() : value.AsString();
}

// Registers the window itself and the parts that serve it: event trigger, block panel, named
// lists, line sorting and toggle. The type of b depends on the component being registered, which
// is why the lambdas are generic and Inherit needs the template keyword.
void RegisterWindow(Engine::ComponentRegistry& registry) {
    registry.TryRegister<UIFacade>("UIFacade", [](auto& b) {
        // The facade holds its elements as shared objects, so they cannot be bound as a plain
        // field. The reader turns each into a record and the writer builds new objects from the
        // records.
        FieldInfo elements = Custom<UIFacade>(
            "uiElements", FieldType::List,
            [](const UIFacade& facade) {
                VariantList list;
                // Null elements are left out, so the result can be shorter than the facade's own
                // list: with a null in the middle of three, two records come out and the last
                // moves from index 2 to 1.
                for (const auto& element : facade.uiElements()) {
                    if (!element)
                        continue;
                    // Enums travel as integers and are cast back from AsInt in the writer. The
                    // reference is written as it is, null included.
                    list.push_back(VariantRecord{
                        {"type", static_cast<std::int64_t>(element->type)},
                        {"name", element->name},
                        {"reference", Variant(element->reference())},
                        {"eventType", static_cast<std::int64_t>(element->eventType)}});
                }
                return Variant(std::move(list));
            },
            [](UIFacade& facade, const Variant& v) {
                UIFacade::Elements list;
                for (const auto& entry : v.AsList()) {
                    auto element = std::make_shared<UIElement>();
                    // Both enum members are optional: a null one leaves the value that a new
                    // UIElement starts with, instead of forcing it to 0.
                    Variant type = entry.Member("type"), eventType = entry.Member("eventType");
                    if (!type.IsNull())
                        element->type = static_cast<UIElement::ElementType>(type.AsInt());
                    if (!eventType.IsNull())
                        element->eventType = static_cast<UIEventType>(eventType.AsInt());
                    element->name = StringMember(entry, "name");
                    // An object that is not a Component becomes a null reference, while the
                    // element keeps its name and types.
                    element->SetReference(
                        std::dynamic_pointer_cast<Component>(entry.Member("reference").AsObject()));
                    list.push_back(std::move(element));
                }
                // The facade receives the finished list in one call, so it does not see a
                // half-built one. The elements are new objects, so pointers to the earlier ones do
                // not refer to these.
                facade.UpdateDeclaredElements(std::move(list));
            });
        elements.elementType = FieldType::Record;
        // Lays out the members used by the reader and writer above. The enum names come from the
        // enum types through EnumNamesByValue, so they need no hand-kept list here.
        elements.recordFields = {
            RecordMember("type", FieldType::Enum, nullptr,
                         Vorn::EnumNamesByValue<UIElement::ElementType>()),
            RecordMember("name", FieldType::String),
            RecordMember("reference", FieldType::Object, &Type::Of<Component>()),
            RecordMember("eventType", FieldType::Enum, nullptr,
                         Vorn::EnumNamesByValue<UIEventType>())};
        // Follows the same pattern as the elements, with only a name and an atlas in each record.
        FieldInfo atlases = Custom<UIFacade>(
            "uiAtlasElements", FieldType::List,
            [](const UIFacade& facade) {
                VariantList list;
                // Null entries are dropped, but an atlas entry whose reference is null is still
                // written with its name.
                for (const auto& atlas : facade.uiAtlasElements()) {
                    if (atlas)
                        list.push_back(VariantRecord{{"name", atlas->name},
                                                     {"reference", Variant(atlas->reference)}});
                }
                return Variant(std::move(list));
            },
            [](UIFacade& facade, const Variant& v) {
                UIFacade::AtlasElements list;
                for (const auto& entry : v.AsList()) {
                    auto atlas = std::make_shared<UIAtlasElement>(StringMember(entry, "name"));
                    // An object of another kind leaves the reference null; the named entry is
                    // added all the same, so a lookup by name can find an entry without an atlas.
                    atlas->reference = std::dynamic_pointer_cast<Engine::SpriteAtlas>(
                        entry.Member("reference").AsObject());
                    list.push_back(std::move(atlas));
                }
                facade.SetUiAtlasElements(std::move(list));
            });
        atlases.elementType = FieldType::Record;
        atlases.recordFields = {
            RecordMember("name", FieldType::String),
            RecordMember("reference", FieldType::Object, &Type::Of<Engine::SpriteAtlas>())};
        // The two list fields are moved into the builder, so they must be complete by now and are
        // not to be used afterwards. All other fields go straight through the facade's accessors.
        b.template Inherit<Engine::Behaviour>()
            .Field("moduleName", &UIFacade::moduleName, &UIFacade::SetModuleName)
            .Field("uiName", &UIFacade::uiName, &UIFacade::SetUiName)
            .Field(std::move(elements))
            .Field(std::move(atlases))
            .Field("lineTags", &UIFacade::lineTags, &UIFacade::SetLineTags)
            .Field("lineAnchors", &UIFacade::lineAnchors, &UIFacade::SetLineAnchors)
            .EnumField("windowLayer", &UIFacade::windowLayer, &UIFacade::SetWindowLayer)
            .Field("exclusion", &UIFacade::exclusion, &UIFacade::SetExclusion)
            .Field("isModel", &UIFacade::isModel, &UIFacade::SetIsModel)
            .Field("outsideClickEvent", &UIFacade::outsideClickEvent,
                   &UIFacade::SetOutsideClickEvent)
            .Field("blurBackground", &UIFacade::blurBackground, &UIFacade::SetBlurBackground)
            .Field("blurColor", &UIFacade::blurColor, &UIFacade::SetBlurColor);
    });
    registry.TryRegister<UIEventTrigger>("UIEventTrigger", [](auto& b) {
        b.template Inherit<Engine::Behaviour>()
            .Field("holdTime", &UIEventTrigger::holdTime, &UIEventTrigger::SetHoldTime)
            .Field("ClickedInterval", &UIEventTrigger::ClickedInterval,
                   &UIEventTrigger::SetClickedInterval)
            .Field("ClickedCount", &UIEventTrigger::ClickedCount, &UIEventTrigger::SetClickedCount);
    });
    // Values written here last until BlockUI runs, which replaces both flags and the event id. The
    // image is not touched by it. The panel holds the image weakly, so reading the field gives
    // null once the image is gone.
    registry.TryRegister<UIBlockPanel>("UIBlockPanel", [](auto& b) {
        b.template Inherit<Engine::Behaviour>()
            .Field("blockEvent", &UIBlockPanel::blockEvent, &UIBlockPanel::SetBlockEvent)
            .Field("outsideEvent", &UIBlockPanel::outsideEvent, &UIBlockPanel::SetOutsideEvent)
            .Field("eventId", &UIBlockPanel::eventId, &UIBlockPanel::SetEventId)
            .Field("image", &UIBlockPanel::image, &UIBlockPanel::SetImage);
    });
    // Builds the two-member layout shared by the object and sprite lists, which differ only in the
    // key and class of the second member. The registration lambdas capture it by reference, so
    // they have to run before this function returns.
    auto namedList = [](const char* member, const Type* type) {
        return std::vector<FieldInfo>{RecordMember("name", FieldType::String),
                                      RecordMember(member, FieldType::Object, type)};
    };
    registry.TryRegister<UIObjectList>("UIObjectList", [&](auto& b) {
        FieldInfo list = Custom<UIObjectList>(
            "List", FieldType::List,
            [](const UIObjectList& c) {
                VariantList out;
                // The elements are plain values, so every one gives a record, even with an empty
                // name or a null object; positions match the component's list.
                for (const auto& e : c.List())
                    out.push_back(VariantRecord{{"name", e.name}, {"obj", Variant(e.obj)}});
                return Variant(std::move(out));
            },
            [](UIObjectList& c, const Variant& v) {
                std::vector<UIObjectElement> out;
                // No cast is needed, as the list takes any Engine::Object. Entries with equal
                // names are all kept, in their order.
                for (const auto& e : v.AsList())
                    out.push_back({StringMember(e, "name"), e.Member("obj").AsObject()});
                c.SetList(std::move(out));
            });
        list.elementType = FieldType::Record;
        list.recordFields = namedList("obj", &Type::Of<Engine::Object>());
        // Count and LastCount are fields of their own. Writing List here does not work them out
        // from its length, so data that changes the list has to carry fitting counts as well.
        b.template Inherit<Engine::Behaviour>()
            .Field("Count", &UIObjectList::Count, &UIObjectList::SetCount)
            .Field("LastCount", &UIObjectList::LastCount, &UIObjectList::SetLastCount)
            .Field(std::move(list));
    });
    registry.TryRegister<UISpriteList>("UISpriteList", [&](auto& b) {
        FieldInfo list = Custom<UISpriteList>(
            "List", FieldType::List,
            [](const UISpriteList& c) {
                VariantList out;
                // As with the object list, an element without a sprite still gives a record.
                for (const auto& e : c.List())
                    out.push_back(VariantRecord{{"name", e.name}, {"sprite", Variant(e.sprite)}});
                return Variant(std::move(out));
            },
            [](UISpriteList& c, const Variant& v) {
                std::vector<UISpriteElement> out;
                // The sprite is narrowed with a checked cast. Any other kind of object leaves a
                // null sprite under the entry's name, so the entries after it keep their indexes.
                for (const auto& e : v.AsList()) {
                    out.push_back(
                        {StringMember(e, "name"),
                         std::dynamic_pointer_cast<Engine::Sprite>(e.Member("sprite").AsObject())});
                }
                c.SetList(std::move(out));
            });
        list.elementType = FieldType::Record;
        list.recordFields = namedList("sprite", &Type::Of<Engine::Sprite>());
        b.template Inherit<Engine::Behaviour>()
            .Field("Count", &UISpriteList::Count, &UISpriteList::SetCount)
            .Field("LastCount", &UISpriteList::LastCount, &UISpriteList::SetLastCount)
            .Field(std::move(list));
    });
    registry.TryRegister<UISeparateLineSort>("UISeparateLineSort", [](auto& b) {
        b.template Inherit<Engine::Behaviour>()
            .Field("count", &UISeparateLineSort::count, &UISeparateLineSort::SetCount)
            .Field("lineTransform", &UISeparateLineSort::lineTransform,
                   &UISeparateLineSort::SetLineTransform);
    });
    // Builds on the engine's Toggle instead of Behaviour, so only the two texts are added here.
    registry.TryRegister<VornUIToggle>("VornUIToggle", [](auto& b) {
        b.template Inherit<Engine::UI::Toggle>()
            .Field("NormalText", &VornUIToggle::NormalText, &VornUIToggle::SetNormalText)
            .Field("HigelightText", &VornUIToggle::HigelightText, &VornUIToggle::SetHigelightText);
    });
}

// Registers the components that deal with the screen as a whole or with drawing and effects, from
// the root and the safe area to blur and raycasting.
void RegisterScreen(Engine::ComponentRegistry& registry) {
    registry.TryRegister<KivoRoot>("KivoRoot", [](auto& b) {
        b.template Inherit<Engine::Behaviour>()
            .Field("m_Camera", &KivoRoot::m_Camera, &KivoRoot::SetM_Camera)
            .Field("designResolutionRatio", &KivoRoot::designResolutionRatio,
                   &KivoRoot::SetDesignResolutionRatio)
            .Field(Custom<KivoRoot>(
                "safeWidth", FieldType::Float,
                [](const KivoRoot& r) { return Variant(r.safeWidth()); },
                [](KivoRoot& r, const Variant& v) {
                    // The writer is SetSafeWidthValue, and the number is cast to the float it is
                    // given.
                    r.SetSafeWidthValue(static_cast<float>(v.AsFloat()));
                }));
    });
    registry.TryRegister<SafeAreaPanel>("SafeAreaPanel", [](auto& b) {
        b.template Inherit<Engine::Behaviour>().Field(
            WeakList<SafeAreaPanel, Engine::UI::RectTransform>(
                "excludeTransform", [](const SafeAreaPanel& p) { return p.excludeTransform(); },
                [](SafeAreaPanel& p, std::vector<std::weak_ptr<Engine::UI::RectTransform>> l) {
                    // The list was built for this call alone, so it is moved in rather than
                    // copied.
                    p.SetExcludeTransform(std::move(l));
                }));
    });
    // The layer reads the numbers and the colour anew for each picture, so changes show the next
    // time it renders. The shader name matters only until the material is first made. A camera or
    // raw image left null is looked up on the layer's own object in Awake.
    registry.TryRegister<UIBlurLayer>("UIBlurLayer", [](auto& b) {
        b.template Inherit<Engine::Behaviour>()
            .Field("shaderName", &UIBlurLayer::shaderName, &UIBlurLayer::SetShaderName)
            .Field("downSampleNum", &UIBlurLayer::downSampleNum, &UIBlurLayer::SetDownSampleNum)
            .Field("blurSpreadSize", &UIBlurLayer::blurSpreadSize, &UIBlurLayer::SetBlurSpreadSize)
            .Field("blurIterations", &UIBlurLayer::blurIterations, &UIBlurLayer::SetBlurIterations)
            .Field("blurColor", &UIBlurLayer::blurColor, &UIBlurLayer::SetBlurColor)
            .Field("rawImage", &UIBlurLayer::rawImage, &UIBlurLayer::SetRawImage)
            .Field("camera", &UIBlurLayer::camera, &UIBlurLayer::SetCamera);
    });
    // The name for playTime is typed in by hand, unlike the enums in the facade's records, so a
    // new enumerator needs its name added here.
    registry.TryRegister<UIPlayEffect>("UIPlayEffect", [](auto& b) {
        b.template Inherit<Engine::Behaviour>()
            .Field("EffectID", &UIPlayEffect::EffectID, &UIPlayEffect::SetEffectID)
            .EnumField("playTime", &UIPlayEffect::playTime, &UIPlayEffect::SetPlayTime, {"Click"});
    });
    registry.TryRegister<UIEffectAutoModifyScale>("UIEffectAutoModifyScale", [](auto& b) {
        b.template Inherit<Engine::Behaviour>().Field("localScaler",
                                                      &UIEffectAutoModifyScale::localScaler,
                                                      &UIEffectAutoModifyScale::SetLocalScaler);
    });
    // This type and the next add no fields of their own; registering them still ties the name to
    // the class and its base.
    registry.TryRegister<UIRayCaster>(
        "UIRayCaster", [](auto& b) { b.template Inherit<Engine::UI::GraphicRaycaster>(); });
    registry.TryRegister<RawImageAspectRatio>(
        "RawImageAspectRatio", [](auto& b) { b.template Inherit<Engine::Behaviour>(); });
}

// Registers the components that measure, size and arrange elements, along with the drag, button,
// text and template widgets.
void RegisterLayoutWidgets(Engine::ComponentRegistry& registry) {
    // Placed ahead of the two bounding box types that name it in Inherit, so that the base is
    // described before anything builds on it. StandardValue and needCalcType are given here once
    // and not repeated there.
    registry.TryRegister<UI_CalculateBoundingBox>("UI_CalculateBoundingBox", [](auto& b) {
        b.template Inherit<Engine::Behaviour>()
            .Field("StandardValue", &UI_CalculateBoundingBox::StandardValue,
                   &UI_CalculateBoundingBox::SetStandardValue)
            .EnumField("needCalcType", &UI_CalculateBoundingBox::needCalcType,
                       &UI_CalculateBoundingBox::SetNeedCalcType,
                       {"Horizontal", "Vertical", "All"});
    });
    registry.TryRegister<UI_AutoCalculateBoundingBox>("UI_AutoCalculateBoundingBox", [](auto& b) {
        b.template Inherit<UI_CalculateBoundingBox>().Field(
            "BottomAlign", &UI_AutoCalculateBoundingBox::BottomAlign,
            &UI_AutoCalculateBoundingBox::SetBottomAlign);
    });
    registry.TryRegister<UI_AutoCalculateBoundingBoxByChild>(
        "UI_AutoCalculateBoundingBoxByChild", [](auto& b) {
            using Box = UI_AutoCalculateBoundingBoxByChild;
            // Two lists of weak references follow, each with its own element class, so WeakList is
            // given the component and the element type explicitly.
            b.template Inherit<UI_CalculateBoundingBox>()
                .Field("H_Boder", &Box::H_Boder, &Box::SetH_Boder)
                .Field("V_Boder", &Box::V_Boder, &Box::SetV_Boder)
                .Field("CellSpace", &Box::CellSpace, &Box::SetCellSpace)
                .Field(WeakList<Box, Engine::UI::RectTransform>(
                    "needCalcRectList", [](const Box& c) { return c.needCalcRectList(); },
                    [](Box& c, std::vector<std::weak_ptr<Engine::UI::RectTransform>> l) {
                        c.SetNeedCalcRectList(std::move(l));
                    }))
                .Field(WeakList<Box, Custom_ContentSizeFilter>(
                    "changesRectList", [](const Box& c) { return c.changesRectList(); },
                    [](Box& c, std::vector<std::weak_ptr<Custom_ContentSizeFilter>> l) {
                        // Only Custom_ContentSizeFilter objects survive the cast for this list;
                        // anything else, even another kind of fitter, becomes an empty slot.
                        c.SetChangesRectList(std::move(l));
                    }));
        });
    // Inherits from the engine's ContentSizeFitter, so the fields here come on top of that base.
    // The names for useType are listed by hand and have to follow the enum.
    registry.TryRegister<Custom_ContentSizeFilter>("Custom_ContentSizeFilter", [](auto& b) {
        b.template Inherit<Engine::UI::ContentSizeFitter>()
            .EnumField("useType", &Custom_ContentSizeFilter::useType,
                       &Custom_ContentSizeFilter::SetUseType,
                       {"None", "ChatBoxWidth", "CityIconList"})
            .Field("CITYICONLIST_HEIGHT_OFFSET",
                   &Custom_ContentSizeFilter::CITYICONLIST_HEIGHT_OFFSET,
                   &Custom_ContentSizeFilter::SetCITYICONLIST_HEIGHT_OFFSET)
            .Field("CITYICONLIST_COLUMN_MAX", &Custom_ContentSizeFilter::CITYICONLIST_COLUMN_MAX,
                   &Custom_ContentSizeFilter::SetCITYICONLIST_COLUMN_MAX);
    });
    registry.TryRegister<CopySize>("CopySize", [](auto& b) {
        b.template Inherit<Engine::Behaviour>()
            .Field("needCopyRectTransform", &CopySize::needCopyRectTransform,
                   &CopySize::SetNeedCopyRectTransform)
            .Field("appendWidth", &CopySize::appendWidth, &CopySize::SetAppendWidth)
            .Field("appendHeight", &CopySize::appendHeight, &CopySize::SetAppendHeight);
    });
    // The key _dragIcon carries an underscore that its accessors do not. Keys are separate
    // strings, so renaming an accessor leaves the key alone, and data written under _dragIcon
    // needs it to stay.
    registry.TryRegister<DragImage>("DragImage", [](auto& b) {
        b.template Inherit<Engine::Behaviour>()
            .Field("IndexID", &DragImage::IndexID, &DragImage::SetIndexID)
            .Field("_dragIcon", &DragImage::dragIcon, &DragImage::SetDragIcon)
            .Field("dragOnSurfaces", &DragImage::dragOnSurfaces, &DragImage::SetDragOnSurfaces);
    });
    registry.TryRegister<DropImage>("DropImage", [](auto& b) {
        b.template Inherit<Engine::Behaviour>()
            .Field("IndexID", &DropImage::IndexID, &DropImage::SetIndexID)
            .Field("containerImage", &DropImage::containerImage, &DropImage::SetContainerImage)
            .Field("receivingImage", &DropImage::receivingImage, &DropImage::SetReceivingImage)
            .Field("highlightColor", &DropImage::highlightColor, &DropImage::SetHighlightColor);
    });
    // Only the offset is registered. The button collects its rects and their resting positions
    // itself when first enabled, so they are not part of its data. Without a value the offset
    // stays at 0, -14.
    registry.TryRegister<TextOffsetButton>("TextOffsetButton", [](auto& b) {
        b.template Inherit<Engine::UI::Button>().Field("offset", &TextOffsetButton::offset,
                                                       &TextOffsetButton::SetOffset);
    });
    registry.TryRegister<SwitchTextColor>("SwitchTextColor", [](auto& b) {
        b.template Inherit<Engine::Behaviour>()
            .Field("toggle", &SwitchTextColor::toggle, &SwitchTextColor::SetToggle)
            .Field("normal", &SwitchTextColor::normal, &SwitchTextColor::SetNormal)
            .Field("active", &SwitchTextColor::active, &SwitchTextColor::SetActive);
    });
    registry.TryRegister<UIToggleTransition>("UIToggleTransition", [](auto& b) {
        b.template Inherit<Engine::Behaviour>()
            .Field("selectedTrigger", &UIToggleTransition::selectedTrigger,
                   &UIToggleTransition::SetSelectedTrigger)
            .Field("unselectedTrigger", &UIToggleTransition::unselectedTrigger,
                   &UIToggleTransition::SetUnselectedTrigger)
            .Field("selectedObj", &UIToggleTransition::selectedObj,
                   &UIToggleTransition::SetSelectedObj);
    });
    registry.TryRegister<NestTemplate>("NestTemplate", [](auto& b) {
        b.template Inherit<Engine::Behaviour>()
            .Field("nestTemplate", &NestTemplate::nestTemplate, &NestTemplate::SetNestTemplate)
            .Field("InstantiateTemplate", &NestTemplate::InstantiateTemplate,
                   &NestTemplate::SetInstantiateTemplate);
    });
}

}  // namespace

// The way in for all the registrations above. It has to run before anything looks these components
// up in the registry.
void RegisterUIComponentTypes() {
    auto& registry = Engine::ComponentRegistry::Instance();
    // No type in one group inherits from a type in another, so the groups do not depend on each
    // other's order; within the layout group the order does count.
    RegisterWindow(registry);
    RegisterScreen(registry);
    RegisterLayoutWidgets(registry);
}

}  // namespace Vorn::Framework::UI
