/*
 * A named rectangle of terrain cells with tags, stored as one database row. The tags are one
 * comma-separated text, which SetTag and RemoveTag edit and CheckWithTags searches.
 * SqlAccessValues and UpdateBySqlReader are the two directions of the same row and must agree on
 * the column order.
 */
#include "world/ClosedRegion.h"

#include <algorithm>

#include "database/SQLiteDataReader.h"

namespace TerrainEditor {

using Vorn::Framework::SQLite::SqlValue;

namespace {

// The part must not be empty: an empty one is found at the same place again and the loop never
// ends. RemoveTag sees to that.
void RemoveEvery(std::string& text, const std::string& part) {
    std::size_t at = 0;
    while ((at = text.find(part, at)) != std::string::npos)
        text.erase(at, part.size());
}

// Keeps a NULL column apart from an empty text.
std::optional<std::string> OptionalText(Vorn::Framework::SQLite::SQLiteDataReader& reader,
                                        int column) {
    if (reader.IsDBNull(column))
        return std::nullopt;
    return reader.GetString(column);
}

}  // namespace

// The corners are taken as given; if the left bottom lies beyond the right top on either axis, no
// cell is inside.
ClosedRegion::ClosedRegion(std::int64_t id_, std::int16_t leftBottom_x, std::int16_t leftBottom_y,
                           std::int16_t rightTop_x, std::int16_t rightTop_y, std::string name_)
    : id(id_),
      name(std::move(name_)),
      leftBottom(leftBottom_x, leftBottom_y),
      rightTop(rightTop_x, rightTop_y),
      tags(std::string()) {}

void ClosedRegion::SetTag(const std::string& tag) {
    if (!tags || tags->empty()) {
        tags = tag;
    } else {
        *tags += "," + tag;
    }
}

void ClosedRegion::RemoveTag(std::int32_t index, const std::string& str) {
    auto found = std::find(tagList.begin(), tagList.end(), index);
    if (found != tagList.end())
        tagList.erase(found);
    // An empty str would match everywhere and remove nothing but commas.
    if (!tags || str.empty())
        return;
    // One comma goes with the tag, so no gap is left: from "a,b,c", removing b takes "b," and
    // leaves "a,c", while removing c takes ",c". The last branch serves a tag that stands alone.
    if (tags->find(str + ",") != std::string::npos) {
        RemoveEvery(*tags, str + ",");
    } else if (tags->find("," + str) != std::string::npos) {
        RemoveEvery(*tags, "," + str);
    } else if (tags->find(str) != std::string::npos) {
        RemoveEvery(*tags, str);
    }
}

void ClosedRegion::ClearTag() {
    tags = std::string();
}

// An empty list passes for any region; a region without tag text fails every other list.
bool ClosedRegion::CheckWithTags(const std::vector<std::string>& tagStr) const {
    return std::all_of(tagStr.begin(), tagStr.end(), [this](const std::string& tag) {
        return tags && tags->find(tag) != std::string::npos;
    });
}

// Both corners belong to the region: from 2 to 5 is four cells.
bool ClosedRegion::IsCellInside(const TerrainCellPosition& pos) const {
    return leftBottom.x <= pos.x && pos.x <= rightTop.x && leftBottom.y <= pos.y &&
           pos.y <= rightTop.y;
}

// The id and the coordinates go out as text, in the order UpdateBySqlReader reads them back as
// columns 0 to 6.
std::vector<SqlValue> ClosedRegion::SqlAccessValues() const {
    std::vector<SqlValue> values;
    values.reserve(SQL_Fields.size());
    values.emplace_back(std::to_string(id));
    values.emplace_back(name);
    values.emplace_back(std::to_string(leftBottom.x));
    values.emplace_back(std::to_string(leftBottom.y));
    values.emplace_back(std::to_string(rightTop.x));
    values.emplace_back(std::to_string(rightTop.y));
    values.emplace_back(tags);
    return values;
}

std::string ClosedRegion::SqlKeyValue() const {
    return std::to_string(id);
}

void ClosedRegion::UpdateBySqlReader(Vorn::Framework::SQLite::SQLiteDataReader& reader) {
    id = reader.GetInt64(0);
    name = OptionalText(reader, 1);
    leftBottom = TerrainCellPosition(reader.GetInt16(2), reader.GetInt16(3));
    rightTop = TerrainCellPosition(reader.GetInt16(4), reader.GetInt16(5));
    tags = OptionalText(reader, 6);
}

}  // namespace TerrainEditor
