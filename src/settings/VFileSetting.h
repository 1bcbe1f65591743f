#pragma once

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "settings/ISetting.h"
#include "settings/SettingSerializer.h"

// The folders the content build takes in or leaves out. For the build tooling;
// it does not ship with the app. Main thread (or tooling) only.
namespace Vorn::Core {

class VFileSetting final : public ISetting {
public:
    static constexpr std::string_view FULL_NAME = "Vorn.Core.VFileSetting";
    static constexpr std::array<DrawableMemberAttribute, 2> DRAWABLE_MEMBERS = {{
        {"m_listCustomIncludeBuildPath", "Include Build Path", DrawerPencilType::PathPencil},
        {"m_listCustomExcludeBuildPath", "Exclude Build Path", DrawerPencilType::PathPencil},
    }};

    static std::shared_ptr<VFileSetting> FromData(const VFileSettingData& data);
    static std::shared_ptr<VFileSetting> Deserialize(std::span<const std::uint8_t> bytes);
    VFileSettingData ToData() const;
    std::vector<std::uint8_t> Serialize() const override;

    // Makes the lists when absent; each marks the record dirty on a change, and
    // clears an entry replaced by a folder the same list already covers.
    void Initialize() override;
    std::string_view FullTypeName() const override { return FULL_NAME; }

    // Drops repeated entries (the first stays), then every entry that lies under
    // another entry of the list.
    static void _SimplifyPaths(std::vector<std::optional<std::string>>& paths);

    std::shared_ptr<ObservableStringList> m_listCustomIncludeBuildPath;
    std::shared_ptr<ObservableStringList> m_listCustomExcludeBuildPath;

private:
    void Observe(const std::shared_ptr<ObservableStringList>& list);
};

}  // namespace Vorn::Core
