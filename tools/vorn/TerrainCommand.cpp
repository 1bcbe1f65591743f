/*
 * Builds a world map in an SQLite file, prints one cell of it, and adds or lists closed regions.
 * The setup function at the end binds the arguments of each subcommand into one shared
 * TerrainOptions. Every action runs inside WithDatabase, which puts the file's name on SQLite
 * errors, and that runs inside Run, which turns whatever was thrown into a line on stderr and an
 * exit code. Actions therefore report trouble by throwing. Writes go through InTransaction, and
 * the actions other than create open the file with OpenExisting.
 */
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "Command.h"
#include "database/SQLiteAccess.h"
#include "database/SQLiteDataReader.h"
#include "database/SQLiteException.h"
#include "world/ClosedRegion.h"
#include "world/TerrainCell.h"
#include "world/TerrainCellRectRegion.h"

namespace Vorn::Tools {

namespace {

using Vorn::Framework::SQLite::SQLiteAccess;
using Vorn::Framework::SQLite::SQLiteDataReader;
using namespace TerrainEditor;

// One set of arguments serves all four actions, and each action reads just the fields its own
// subcommand binds. Coordinates are 16-bit, while width and height are int because the largest
// allowed size, 32768, does not fit in int16_t.
struct TerrainOptions {
    std::string db;
    int width = 0;
    int height = 0;
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::string name;
    std::int16_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::string tags;
};

// A failure the user can act on: printed as one line, exit code 1.
struct CommandFailure {
    // The struct does not derive from std::exception, so a handler for std::exception lets it pass
    // and Run needs a catch of its own for it.
    std::string message;
};

// SQLite's own reason ("database disk image is malformed", "file is not a
// database") names no file; the user needs both.
std::unique_ptr<SQLiteAccess> Open(const std::string& db) {
    auto access = std::make_unique<SQLiteAccess>(db);
    // A failed open shows up as IsOpen() being false, so it has to be asked for here before any
    // caller runs a query.
    if (!access->IsOpen())
        throw CommandFailure{"cannot open " + db + ": " + access->OpenError()};
    return access;
}

std::unique_ptr<SQLiteAccess> OpenExisting(const std::string& db) {
    // Opening creates a missing file; inspecting one must not.
    if (!std::filesystem::is_regular_file(db))
        throw CommandFailure{"no such database file: " + db};
    return Open(db);
}

// Something the file should hold is not there: a damaged file reads as missing
// rows as often as it fails, so it is checked before the row is called missing.
void ThrowMissing(SQLiteAccess& access, const std::string& db, const std::string& what) {
    // quick_check answers a healthy file with the single row "ok" and a damaged one with rows that
    // describe the problems. The rows are joined with "; ", so the text equals "ok" just when that
    // one row came back.
    std::string check;
    try {
        SQLiteDataReader reader = access.ExecuteQuery("PRAGMA quick_check;");
        while (reader.Read()) {
            std::string line = reader.GetString(0);
            // Line breaks inside a row become spaces so that the failure still prints as one line.
            for (char& c : line)
                c = c == '\n' ? ' ' : c;
            check += (check.empty() ? "" : "; ") + line;
        }
    } catch (const std::exception& e) {
        // A check that cannot run to its end counts as damage too, and its error text replaces the
        // rows gathered so far.
        check = e.what();
    }
    // Both ways out of this function throw, so callers need no code for the case that it returns.
    if (check != "ok")
        throw CommandFailure{db + " is damaged (" + check + ")"};
    throw CommandFailure{what};
}

// Runs `body` over the file; SQLite's failures are reported with the file's name.
template <typename Body>
void WithDatabase(const std::string& db, Body body) {
    // Other exceptions from body, such as CommandFailure and CLI::ValidationError, pass through
    // unchanged and reach Run with their own text.
    try {
        body();
    } catch (const Vorn::Framework::SQLite::SQLiteException& e) {
        throw CommandFailure{db + ": " + e.what()};
    }
}

void CreateTableWhenMissing(SQLiteAccess& access, std::string_view table, const std::string& ddl) {
    if (!access.IsContainsTable(std::string(table)))
        access.ExecuteNonQuery(ddl);
}

// Runs `body` inside one transaction: the file keeps all of it or none.
template <typename Body>
void InTransaction(SQLiteAccess& access, Body body) {
    access.BeginTransaction();
    try {
        body();
        // The commit sits inside the try block, so a failure while committing is rolled back like
        // a failure in body. The bare throw below passes on the original exception with its type
        // intact, and the outer handlers choose by that type.
        access.EndTransaction();
    } catch (...) {
        access.ExecuteNonQuery("rollback;");
        throw;
    }
}

// Cuts the text at each comma and converts the pieces in order. "1,2" finds the comma at 1, stores
// 1, restarts at 2, finds no further comma, stores 2 and stops. Empty text means no tags, but an
// empty piece, as in "1,,2" or "1,", is an error. Duplicates are kept.
std::vector<std::int32_t> ParseTags(const std::string& text) {
    std::vector<std::int32_t> tags;
    if (text.empty())
        return tags;
    std::size_t start = 0;
    while (true) {
        std::size_t comma = text.find(',', start);
        std::string part =
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        std::size_t used = 0;
        long long value = 0;
        try {
            value = std::stoll(part, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        // stoll stops at the first character it cannot use, so "3x" gives used 1 against a size of
        // 2 and is refused. Text that is no number, or too large for long long, arrives here with
        // used 0. The range test must come before the cast to 32 bits below.
        if (part.empty() || used != part.size() || value < INT32_MIN || value > INT32_MAX)
            throw CLI::ValidationError("--tags", "tags are whole numbers joined by ',': " + text);
        tags.push_back(static_cast<std::int32_t>(value));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return tags;
}

std::string Corner(const TerrainCellPosition& p) {
    return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
}

std::vector<ClosedRegion> ReadRegions(SQLiteAccess& access) {
    std::vector<ClosedRegion> regions;
    // The region table is optional: a file without it reads as having no regions, which is not an
    // error.
    if (!access.IsContainsTable(std::string(ClosedRegion::SQL_TableName)))
        return regions;
    SQLiteDataReader reader = access.ExecuteQuery(
        "SELECT * FROM " + std::string(ClosedRegion::SQL_TableName) + " ORDER BY id");
    while (reader.Read()) {
        // A new object for each row keeps values of the previous row from showing through.
        ClosedRegion region;
        region.UpdateBySqlReader(reader);
        regions.push_back(std::move(region));
    }
    return regions;
}

void Create(const TerrainOptions& o) {
    auto opened = Open(o.db);
    SQLiteAccess& access = *opened;
    // This test comes before any write, so an existing map is left as it was.
    if (access.IsContainsTable(std::string(TerrainCell::SQL_TableName)))
        throw CommandFailure{o.db + " already holds a map"};
    InTransaction(access, [&] {
        access.ExecuteNonQuery(TerrainCell::SqlCreateTableString());
        // The cell table is known to be absent here, but a region table may already exist in a
        // file without a map, so it is created only when missing.
        CreateTableWhenMissing(access, ClosedRegion::SQL_TableName,
                               ClosedRegion::SqlCreateTableString());
        // The counters are int because a width of 32768 has to be compared against; an int16_t
        // counter could not reach it. The largest coordinate is then 32767, which still fits the
        // casts below. All the inserts share the one transaction.
        for (int x = 0; x < o.width; ++x) {
            for (int y = 0; y < o.height; ++y) {
                access.InsertObject(
                    TerrainCell(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)));
            }
        }
    });
    // Closing moves the WAL into the file: a copy of the file alone holds the map.
    opened.reset();
    std::cout << "created " << o.db << ": " << o.width << " x " << o.height << " cells\n";
}

void Show(const TerrainOptions& o) {
    auto access = OpenExisting(o.db);
    // The cell first serves as the search key, built from x and y, and is then filled from the row
    // that was found.
    TerrainCell cell(o.x, o.y);
    if (!access->IsContainsTable(std::string(TerrainCell::SQL_TableName)))
        ThrowMissing(*access, o.db, o.db + " holds no map");
    SQLiteDataReader reader =
        access->ReadTable(std::string(TerrainCell::SQL_TableName), cell.SqlAccessFields(),
                          {cell.SqlKey()}, {"=="}, {cell.SqlKeyValue()});
    if (!reader.Read()) {
        // The reader of the cell query is closed before ThrowMissing runs its own query on the
        // same connection.
        reader.Close();
        ThrowMissing(*access, o.db, "no cell at " + Corner(cell.Pos()) + " in " + o.db);
    }
    cell.UpdateBySqlReader(reader);
    reader.Close();

    std::cout << "cell " << Corner(cell.Pos()) << " id " << cell.Id() << "\n";
    std::cout << "  " << ToString(TerrainLayer::Building) << ": " << ToString(cell.BuildingLayer())
              << " (buildingId " << cell.BuildingId() << ")\n";
    std::cout << "  " << ToString(TerrainLayer::Attachment) << ": " << cell.attachmentId << "\n";
    std::cout << "  " << ToString(TerrainLayer::Effect) << ": " << cell.effectId << "\n";
    // Regions may overlap, so the loop goes through all of them and prints a line for each one
    // that contains the cell.
    for (const ClosedRegion& region : ReadRegions(*access)) {
        if (region.IsCellInside(cell.Pos()))
            std::cout << "  region " << region.id << " " << region.name.value_or("") << "\n";
    }
}

void RegionAdd(const TerrainOptions& o) {
    // Corners and tags are checked before the file is opened, so bad arguments end as BadUsage
    // with the database untouched.
    TerrainCellRectRegion rect(o.x0, o.y0, o.x1, o.y1);
    if (!rect.IsValidRegion())
        throw CLI::ValidationError("corners", "corner coordinates must not be negative");
    // Equal corners are allowed: both corners are inclusive, so X0 = X1 and Y0 = Y1 describe a
    // region of one cell.
    if (o.x0 > o.x1 || o.y0 > o.y1)
        throw CLI::ValidationError("corners",
                                   "X0 Y0 is the lower-left corner and X1 Y1 the upper-right");
    std::vector<std::int32_t> tags = ParseTags(o.tags);

    auto access = OpenExisting(o.db);
    std::int64_t id = 0;
    InTransaction(*access, [&] {
        CreateTableWhenMissing(*access, ClosedRegion::SQL_TableName,
                               ClosedRegion::SqlCreateTableString());
        // The new id is one above the highest row id, so 7 gives 8. It is read in the same
        // transaction as the insert, and id lives outside the lambda so that it can be printed
        // after the commit.
        id = access->GetMaxRowId(std::string(ClosedRegion::SQL_TableName)) + 1;
        ClosedRegion region(id, o.x0, o.y0, o.x1, o.y1, o.name);
        for (std::int32_t tag : tags) {
            // Each tag is recorded twice, as text through SetTag and as a number in tagList, and
            // the two have to stay in step.
            region.SetTag(std::to_string(tag));
            region.tagList.push_back(tag);
        }
        access->InsertObject(region);
    });
    std::cout << "region " << id << " added\n";
}

void RegionList(const TerrainOptions& o) {
    auto access = OpenExisting(o.db);
    for (const ClosedRegion& region : ReadRegions(*access)) {
        // Columns are separated by tabs; a region without tags shows "-", whether the field is
        // unset or empty.
        std::cout << region.id << "\t" << region.name.value_or("") << "\t"
                  << Corner(region.leftBottom) << " - " << Corner(region.rightTop) << "\ttags "
                  << (region.tags && !region.tags->empty() ? *region.tags : "-") << "\n";
    }
}

// Runs one action, turning its failures into a message and an exit code.
template <typename Action>
void Run(int& exitCode, Action action) {
    try {
        action();
        // Success is set after the action has returned, so an action that throws cannot leave it
        // behind.
        exitCode = Success;
    } catch (const CLI::ValidationError& e) {
        std::cerr << "vorn terrain: " << e.what() << "\n";
        exitCode = BadUsage;
    } catch (const CommandFailure& e) {
        std::cerr << "vorn terrain: " << e.message << "\n";
        exitCode = Failure;
    } catch (const std::exception& e) {
        // This handler has to stay after the one for CLI::ValidationError, which also derives from
        // std::exception and would otherwise end as Failure instead of BadUsage.
        std::cerr << "vorn terrain: " << e.what() << "\n";
        exitCode = Failure;
    }
}

}  // namespace

// The callbacks run while the command line is being parsed, after this function has returned. They
// hold the options through a shared_ptr, but exitCode by reference, so the caller's variable must
// outlive the parsing.
void SetupTerrainCommand(CLI::App& app, int& exitCode) {
    auto o = std::make_shared<TerrainOptions>();
    CLI::App* terrain =
        app.add_subcommand("terrain", "Make and inspect world-map data in an SQLite file");
    // Exactly one subcommand is accepted per run, so the options that the subcommands share cannot
    // be filled by two of them.
    terrain->require_subcommand(1);

    CLI::App* create =
        terrain->add_subcommand("create", "Make the terrain tables and a map of plain cells");
    create->add_option("DB", o->db, "Database file (created when missing)")->required();
    create->add_option("--width", o->width, "Cells along x")
        ->required()
        ->check(CLI::Range(1, 32768));
    create->add_option("--height", o->height, "Cells along y")
        ->required()
        ->check(CLI::Range(1, 32768));
    create->callback(
        [o, &exitCode] { Run(exitCode, [&] { WithDatabase(o->db, [&] { Create(*o); }); }); });

    CLI::App* show = terrain->add_subcommand("show", "Print a cell with its layers");
    show->add_option("DB", o->db, "Database file")->required();
    show->add_option("X", o->x, "Cell x")->required();
    show->add_option("Y", o->y, "Cell y")->required();
    show->callback(
        [o, &exitCode] { Run(exitCode, [&] { WithDatabase(o->db, [&] { Show(*o); }); }); });

    CLI::App* region = terrain->add_subcommand("region", "Add and list closed regions");
    region->require_subcommand(1);
    CLI::App* add = region->add_subcommand("add", "Add a region between two inclusive corners");
    add->add_option("DB", o->db, "Database file")->required();
    add->add_option("NAME", o->name, "Region name")->required();
    add->add_option("X0", o->x0, "Lower-left x")->required();
    add->add_option("Y0", o->y0, "Lower-left y")->required();
    add->add_option("X1", o->x1, "Upper-right x")->required();
    add->add_option("Y1", o->y1, "Upper-right y")->required();
    add->add_option("--tags", o->tags, "Tag numbers joined by ',' (1,2)");
    add->callback(
        [o, &exitCode] { Run(exitCode, [&] { WithDatabase(o->db, [&] { RegionAdd(*o); }); }); });

    CLI::App* list = region->add_subcommand("list", "List the regions");
    list->add_option("DB", o->db, "Database file")->required();
    list->callback(
        [o, &exitCode] { Run(exitCode, [&] { WithDatabase(o->db, [&] { RegionList(*o); }); }); });
}

}  // namespace Vorn::Tools
