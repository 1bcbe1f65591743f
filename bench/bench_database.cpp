// Bulk writes and reads of TerrainCell rows through the object helpers, against
// raw SQLite prepared statements doing the same work, in the same run. Prints the
// helpers' throughput as a fraction of the raw library's.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "RatioReporter.h"
#include "database/SQLiteAccess.h"
#include "world/TerrainCell.h"

namespace {

using TerrainEditor::TerrainCell;
using Vorn::Framework::SQLite::SQLiteAccess;
using Vorn::Framework::SQLite::SQLiteDataReader;

// Four benchmarks share one set of 100,000 generated cells: two refill a fresh table in each
// iteration, two read a filled one back into a vector. Each insert benchmark owns a database file
// and deletes it at its end, while both readers open the one FilledDatabase() makes on first use,
// which main deletes after the run. The raw insert names the columns by hand and the raw reader
// takes them by position, so a change to the table's columns has to reach both.
constexpr int ROWS = 100000;

// The process id keeps two runs at the same time apart: id 4321 and "read" give
// vorn_bench_4321_read.db.
std::string PathFor(const char* name) {
    return (std::filesystem::temp_directory_path() /
            ("vorn_bench_" + std::to_string(getpid()) + "_" + name + ".db"))
        .string();
}

void RemoveDatabase(const std::string& path) {
    std::error_code ignored;
    // WAL mode can leave two side files next to the database, so they go with it. The error_code
    // overload keeps an absent file from throwing.
    for (const char* suffix : {"", "-wal", "-shm"})
        std::filesystem::remove(path + suffix, ignored);
}

// A 400 x 250 map with some layers set, the same for every run.
const std::vector<TerrainCell>& Cells() {
    // Built on the first call only. The benchmarks call Cells() ahead of their timed loops, so
    // generating the rows is not measured.
    static const std::vector<TerrainCell> cells = [] {
        std::vector<TerrainCell> made;
        made.reserve(ROWS);
        for (int i = 0; i < ROWS; ++i) {
            // Division gives 0 to 399 and the remainder 0 to 249, so no position comes twice: i =
            // 1003 becomes (4, 3).
            TerrainCell cell(static_cast<std::int16_t>(i / 250),
                             static_cast<std::int16_t>(i % 250));
            if (i % 7 == 0)
                cell.SetBuildingLayerResource(1000 + i % 50);
            if (i % 11 == 0)
                cell.attachmentId = i;
            cell.effectId = static_cast<std::int16_t>(i % 5);
            made.push_back(cell);
        }
        return made;
    }();
    return cells;
}

// The raw side, set up as SQLiteAccess sets up its own connection.
class RawDatabase {
public:
    explicit RawDatabase(const std::string& path) {
        if (sqlite3_open(path.c_str(), &_db) != SQLITE_OK)
            throw std::runtime_error("open failed");
        // Journal mode and sync level decide what a commit costs, so a difference here would pass
        // for a difference between the two APIs.
        Exec("PRAGMA journal_mode=WAL;");
        Exec("PRAGMA synchronous=NORMAL;");
    }
    // sqlite3_close refuses while statements are still open, so whatever Prepare returned has to
    // be finalized first.
    ~RawDatabase() { sqlite3_close(_db); }
    void Exec(const std::string& sql) {
        if (sqlite3_exec(_db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(_db));
    }
    // The caller owns the statement and must finalize it.
    sqlite3_stmt* Prepare(const char* sql) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(_db, sql, -1, &statement, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(_db));
        return statement;
    }

private:
    sqlite3* _db = nullptr;
};

void InsertWithHelpers(benchmark::State& state) {
    std::string path = PathFor("helpers_insert");
    RemoveDatabase(path);
    SQLiteAccess db(path);
    const std::vector<TerrainCell>& cells = Cells();
    for (auto _ : state) {
        // Dropping and creating the table stays off the clock, and each iteration starts from an
        // empty table.
        state.PauseTiming();
        db.ExecuteNonQuery("DROP TABLE IF EXISTS TerrainCell");
        db.ExecuteNonQuery(TerrainCell::SqlCreateTableString());
        state.ResumeTiming();
        // A short count marks the run as failed, so an incomplete insert cannot pass for a fast
        // one.
        if (db.InsertObjects(cells) != ROWS)
            state.SkipWithError("rows missing");
    }
    state.SetItemsProcessed(state.iterations() * ROWS);
    db.CloseConnection();
    RemoveDatabase(path);
}

void InsertRaw(benchmark::State& state) {
    std::string path = PathFor("raw_insert");
    RemoveDatabase(path);
    {
        // The enclosing block destroys the connection before RemoveDatabase deletes its files.
        RawDatabase db(path);
        const std::vector<TerrainCell>& cells = Cells();
        for (auto _ : state) {
            state.PauseTiming();
            db.Exec("DROP TABLE IF EXISTS TerrainCell");
            db.Exec(TerrainCell::SqlCreateTableString());
            state.ResumeTiming();
            // One transaction holds all the rows. Without it SQLite would commit after each
            // insert, and the commits would swamp the rest.
            db.Exec("BEGIN IMMEDIATE;");
            sqlite3_stmt* insert = db.Prepare(
                "INSERT INTO TerrainCell (id, effectId, attachmentId, buildingId, pos_x, pos_y) "
                "VALUES (?, ?, ?, ?, ?, ?)");
            for (const TerrainCell& cell : cells) {
                // Bind positions count from 1, while the column positions in ReadRaw count from 0.
                sqlite3_bind_int(insert, 1, cell.id);
                sqlite3_bind_int(insert, 2, cell.effectId);
                sqlite3_bind_int(insert, 3, cell.attachmentId);
                sqlite3_bind_int(insert, 4, cell.buildingId);
                sqlite3_bind_int(insert, 5, cell.pos.x);
                sqlite3_bind_int(insert, 6, cell.pos.y);
                if (sqlite3_step(insert) != SQLITE_DONE)
                    state.SkipWithError("insert failed");
                // A stepped statement must be reset before it can be bound again. Old bindings
                // survive the reset, but all six are overwritten for the next row.
                sqlite3_reset(insert);
            }
            sqlite3_finalize(insert);
            db.Exec("COMMIT;");
        }
    }
    state.SetItemsProcessed(state.iterations() * ROWS);
    RemoveDatabase(path);
}

std::string filledPath;  // made on first use by a reader

// One filled table that both readers read.
const std::string& FilledDatabase() {
    // Built on demand, so a run filtered to the inserts does not pay for it.
    if (filledPath.empty()) {
        std::string made = PathFor("read");
        RemoveDatabase(made);
        SQLiteAccess db(made);
        db.ExecuteNonQuery(TerrainCell::SqlCreateTableString());
        db.InsertObjects(Cells());
        // Set last: if filling the table throws, the path stays empty and the next call builds
        // again.
        filledPath = made;
    }
    return filledPath;
}

void ReadWithHelpers(benchmark::State& state) {
    SQLiteAccess db(FilledDatabase());
    for (auto _ : state) {
        // Both readers allocate their vector inside the timed loop, so that cost falls on each
        // side alike.
        std::vector<TerrainCell> cells;
        cells.reserve(ROWS);
        SQLiteDataReader reader = db.ReadFullTable("TerrainCell");
        while (reader.Read()) {
            cells.emplace_back();
            cells.back().UpdateBySqlReader(reader);
        }
        if (cells.size() != ROWS)
            state.SkipWithError("rows missing");
        benchmark::DoNotOptimize(cells.data());
    }
    state.SetItemsProcessed(state.iterations() * ROWS);
}

// The raw insert stores no layer, so the raw reader derives it from the building id. Only 1, 2 and
// 3 have a layer of their own; others, such as 0 or 1000, give AncientBuilding.
TerrainEditor::TerrainBuildingLayer LayerOf(std::int32_t buildingId) {
    using L = TerrainEditor::TerrainBuildingLayer;
    switch (buildingId) {
        case 1:
            return L::EmptyGround;
        case 2:
            return L::Mountain;
        case 3:
            return L::River;
        default:
            return L::AncientBuilding;
    }
}

void ReadRaw(benchmark::State& state) {
    RawDatabase db(FilledDatabase());
    for (auto _ : state) {
        std::vector<TerrainCell> cells;
        cells.reserve(ROWS);
        // The star returns columns in the table's own order, which the fixed positions 0 to 5
        // below rely on.
        sqlite3_stmt* select = db.Prepare("SELECT * FROM TerrainCell");
        // An error ends this loop just as the end of the table does; the row count check
        // afterwards catches the shortfall.
        while (sqlite3_step(select) == SQLITE_ROW) {
            TerrainCell& cell = cells.emplace_back();
            cell.id = sqlite3_column_int(select, 0);
            cell.effectId = static_cast<std::int16_t>(sqlite3_column_int(select, 1));
            cell.attachmentId = sqlite3_column_int(select, 2);
            cell.buildingId = sqlite3_column_int(select, 3);
            cell.buildingLayer = LayerOf(cell.buildingId);
            cell.pos.x = static_cast<std::int16_t>(sqlite3_column_int(select, 4));
            cell.pos.y = static_cast<std::int16_t>(sqlite3_column_int(select, 5));
        }
        sqlite3_finalize(select);
        if (cells.size() != ROWS)
            state.SkipWithError("rows missing");
        benchmark::DoNotOptimize(cells.data());
    }
    state.SetItemsProcessed(state.iterations() * ROWS);
}

// main pairs the results by these names, so a rename has to be made in both places.
BENCHMARK(InsertWithHelpers)->Name("TerrainCell/Insert100k/Helpers")->Unit(benchmark::kMillisecond);
BENCHMARK(InsertRaw)->Name("TerrainCell/Insert100k/RawSQLite")->Unit(benchmark::kMillisecond);
BENCHMARK(ReadWithHelpers)->Name("TerrainCell/Read100k/Helpers")->Unit(benchmark::kMillisecond);
BENCHMARK(ReadRaw)->Name("TerrainCell/Read100k/RawSQLite")->Unit(benchmark::kMillisecond);

}  // namespace

// If raw takes 70 ms and the helpers 100 ms, the ratio is 0.70, just on the goal.
int main(int argc, char** argv) {
    // Raw time over the helpers' time: the helpers' rows per second as a fraction
    // of the raw library's.
    int result = VornBench::RunWithRatios(
        argc, argv,
        {{"TerrainCell/Insert100k/RawSQLite", "TerrainCell/Insert100k/Helpers",
          "at least 0.70x (the helpers' rows/s over raw)"},
         {"TerrainCell/Read100k/RawSQLite", "TerrainCell/Read100k/Helpers",
          "at least 0.70x (the helpers' rows/s over raw)"}});
    // Still empty when neither reader ran, and then there is no file to delete.
    if (!filledPath.empty())
        RemoveDatabase(filledPath);
    return result;
}
