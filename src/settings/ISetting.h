#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Delegate.h"
#include "core/ObservableList.h"

// What SettingManager hands out: a record read from its file (or made with its
// defaults), initialised once. Main thread only.
namespace Vorn::Core {

// A list of paths as the records keep them: an entry may be absent.
using ObservableStringList = ObservableList<std::optional<std::string>>;

// The entries of a list, in order.
inline std::vector<std::optional<std::string>> ItemsOf(const ObservableStringList& list) {
    return {list.begin(), list.end()};
}

class ISetting : public std::enable_shared_from_this<ISetting> {
public:
    virtual ~ISetting() = default;
    // Creates missing collections and attaches the change observers.
    virtual void Initialize() = 0;
    // "Vorn.Core.VornSetting": the name failures give.
    virtual std::string_view FullTypeName() const = 0;
    // The record's file content (MS-NRBF).
    virtual std::vector<std::uint8_t> Serialize() const = 0;

protected:
    // A list observer that marks this record dirty. A caller may keep a record's
    // list after the record was replaced (SettingManager::New, Reset): the
    // observer holds the record weakly and does nothing once it is gone.
    Delegate<void()> DirtyMarker();
};

// The kind of input control the settings editor shows for a member.
enum class DrawerPencilType : std::int32_t {
    None = 0,
    ObjectPencil = 1,
    IntPencil = 2,
    FloatPencil = 3,
    DoublePencil = 4,
    StringPencil = 5,
    PathPencil = 6,
    ListPencil = 7,
};

// A member the settings editor shows; the run time does not read these.
struct DrawableMemberAttribute {
    std::string_view member;
    std::string_view m_labelName;
    DrawerPencilType m_PencilType;
};

}  // namespace Vorn::Core
