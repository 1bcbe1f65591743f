/*
 * Holds the include and exclude folder lists of the build and converts them to and from their
 * stored form. A record built from data has plain lists; Initialize then fills in absent ones and
 * attaches the observers, so edits made before it are not tracked. From there a change marks the
 * record dirty, and a replaced entry is checked against the rest of its list.
 */
#include "settings/VFileSetting.h"

#include <algorithm>

#include "filesystem/PathUtil.h"
#include "settings/SettingManager.h"
#include "util/VornUtil.h"

namespace Vorn::Core {

using FileSystem::PathUtil;

std::shared_ptr<VFileSetting> VFileSetting::FromData(const VFileSettingData& data) {
    auto setting = std::make_shared<VFileSetting>();
    if (data.includeBuildPaths) {
        setting->m_listCustomIncludeBuildPath =
            std::make_shared<ObservableStringList>(*data.includeBuildPaths);
    }
    if (data.excludeBuildPaths) {
        setting->m_listCustomExcludeBuildPath =
            std::make_shared<ObservableStringList>(*data.excludeBuildPaths);
    }
    return setting;
}

std::shared_ptr<VFileSetting> VFileSetting::Deserialize(std::span<const std::uint8_t> bytes) {
    return FromData(SettingSerializer::ReadVFileSetting(bytes));
}

// A list that is absent stays absent in the data, so a record that was never initialised does not
// gain empty lists.
VFileSettingData VFileSetting::ToData() const {
    VFileSettingData data;
    if (m_listCustomIncludeBuildPath)
        data.includeBuildPaths = ItemsOf(*m_listCustomIncludeBuildPath);
    if (m_listCustomExcludeBuildPath)
        data.excludeBuildPaths = ItemsOf(*m_listCustomExcludeBuildPath);
    return data;
}

std::vector<std::uint8_t> VFileSetting::Serialize() const {
    return SettingSerializer::Write(ToData());
}

// Both lists must exist before Observe, which dereferences them.
void VFileSetting::Initialize() {
    if (!m_listCustomIncludeBuildPath)
        m_listCustomIncludeBuildPath = std::make_shared<ObservableStringList>();
    if (!m_listCustomExcludeBuildPath)
        m_listCustomExcludeBuildPath = std::make_shared<ObservableStringList>();
    Observe(m_listCustomIncludeBuildPath);
    Observe(m_listCustomExcludeBuildPath);
}

void VFileSetting::Observe(const std::shared_ptr<ObservableStringList>& list) {
    // The replace observer lives in the list it points at, so its plain pointer
    // never outlives its target; the record may go before its lists do.
    ObservableStringList* paths = list.get();
    list->AddonChanged(DirtyMarker());
    list->AddonReplaced(ObservableStringList::IndexReplacedHandler::FromCallable(
        [paths](std::int32_t index, const std::optional<std::string>& newPath) {
            // A cleared entry has nothing to compare. This also ends the chain should the Set
            // below be reported as a further replacement.
            if (!newPath || newPath->empty())
                return;
            for (std::int32_t i = 0; i < paths->Count(); ++i) {
                const auto& entry = (*paths)[i];
                if (i == index || !entry)
                    continue;
                // Checks one direction only: with "Art" present, replacing another entry by
                // "Art/UI" clears it, but replacing an entry by a parent of existing ones leaves
                // them all.
                if (*entry == *newPath || PathUtil::IsChildPath(*newPath, *entry)) {
                    // The slot is emptied, not removed, so other indexes hold. The return follows
                    // at once because `entry` and `newPath` may refer to text that Set has
                    // changed.
                    paths->Set(index, std::nullopt);
                    return;
                }
            }
        }));
}

// For example {"Art", "Art/UI", "Art", "Lua"} first loses the second "Art", then "Art/UI", leaving
// {"Art", "Lua"}. The erase step passes over null entries.
void VFileSetting::_SimplifyPaths(std::vector<std::optional<std::string>>& paths) {
    VornUtil::StripRepeat(paths);
    std::vector<std::string> present;
    for (const auto& path : paths) {
        if (path)
            present.push_back(*path);
    }
    std::vector<std::string> children = PathUtil::GetChildPaths(present);
    std::erase_if(paths, [&](const std::optional<std::string>& path) {
        return path && std::find(children.begin(), children.end(), *path) != children.end();
    });
}

}  // namespace Vorn::Core
