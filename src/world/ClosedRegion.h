#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/SqlTableRecord.h"
#include "world/TerrainCellPosition.h"

namespace TerrainEditor {

// A named rectangle of world-map cells with tags, stored as one row of the
// "ClosedRegion" table. `tags` is the stored form (tags joined by ","); `tagList`
// holds tag numbers in memory only. Whichever thread owns the region.
class ClosedRegion : public Vorn::Framework::SQLite::SqlTableRecord<ClosedRegion> {
public:
    static constexpr std::string_view SQL_TableName = "ClosedRegion";
    static constexpr std::string_view SQL_Key = "id";
    static constexpr std::array<std::string_view, 7> SQL_Fields = {
        "id", "Name", "LeftBottomX", "LeftBottomY", "RightTopX", "RightTopY", "Tag"};
    static constexpr std::array<std::string_view, 7> SQL_FieldTypes = {
        "INTEGER", "TEXT", "INTEGER", "INTEGER", "INTEGER", "INTEGER", "TEXT"};

    // No name and no tags (both absent, stored as NULL).
    ClosedRegion() = default;
    ClosedRegion(std::int64_t id, std::int16_t leftBottom_x, std::int16_t leftBottom_y,
                 std::int16_t rightTop_x, std::int16_t rightTop_y, std::string name);

    void SetTag(const std::string& tag);
    // Drops `index` from tagList and `str` from tags.
    void RemoveTag(std::int32_t index, const std::string& str);
    void ClearTag();
    // Every string occurs somewhere inside tags (a substring test).
    bool CheckWithTags(const std::vector<std::string>& tagStr) const;
    const std::optional<std::string>& Tags() const { return tags; }
    const std::vector<std::int32_t>& TagList() const { return tagList; }
    bool IsCellInside(const TerrainCellPosition& pos) const;

    std::vector<Vorn::Framework::SQLite::SqlValue> SqlAccessValues() const override;
    std::string SqlKeyValue() const override;
    void UpdateBySqlReader(Vorn::Framework::SQLite::SQLiteDataReader& reader) override;

    std::int64_t id = 0;
    std::optional<std::string> name;
    TerrainCellPosition leftBottom;
    TerrainCellPosition rightTop;
    std::optional<std::string> tags;
    std::vector<std::int32_t> tagList;
};

}  // namespace TerrainEditor
