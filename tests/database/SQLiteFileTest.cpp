// What the access layer does with files that are not healthy, not writable, locked
// by another connection, or left behind by a process killed mid-transaction.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "TempDatabase.h"
#include "base/Exceptions.h"
#include "database/SQLiteAccess.h"
#include "database/SQLiteException.h"
#include "engine/Debug.h"

using namespace Vorn::Framework::SQLite;

namespace {

// Reads in binary so that byte comparisons hold; a file that cannot be opened gives an empty
// string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A file with table Rows(id INTEGER PRIMARY KEY, payload TEXT) holding `count` rows,
// closed and checkpointed, in the given journal mode.
void MakeDatabase(const std::string& path, int count, const char* journalMode = "wal") {
    SQLiteAccess db(path);
    db.ExecuteNonQuery("CREATE TABLE Rows(id INTEGER PRIMARY KEY, payload TEXT)");
    // All rows go into one transaction, which saves a commit per row when a test asks for 2000.
    std::vector<SqlStatement> inserts;
    for (int i = 1; i <= count; ++i) {
        inserts.push_back(
            {"INSERT INTO Rows VALUES (?, ?)", {std::to_string(i), std::string(100, 'p')}});
    }
    db.ExecuteNonQueryTransaction(inserts);
    // Comes last because SQLite cannot switch into or out of WAL while a transaction is open. With
    // "delete" the file alone then holds all the data, which the tests that copy or compare bytes
    // need.
    db.ExecuteNonQuery(std::string("PRAGMA journal_mode=") + journalMode);
}

std::int64_t RowCount(SQLiteAccess& db) {
    return db.ExecuteScalar("SELECT count(*) FROM Rows").integer;
}

// A second connection to the file, through SQLite itself.
class RawConnection {
public:
    explicit RawConnection(const std::string& path) { sqlite3_open(path.c_str(), &_db); }
    ~RawConnection() { sqlite3_close(_db); }
    // Returns SQLite's bare result code and throws nothing, so a test can tell a failure of its
    // own setup from one in the access layer.
    int Exec(const char* sql) { return sqlite3_exec(_db, sql, nullptr, nullptr, nullptr); }

private:
    sqlite3* _db = nullptr;
};

}  // namespace

TEST(SQLiteFile, NotADatabaseIsAnOpenFailureThatSaysSo) {
    TempDatabase file;
    std::string text;
    // Gives 8600 bytes (200 lines of 43), so the file is rejected for its content and not for
    // being too short.
    for (int i = 0; i < 200; ++i)
        text += "this is a text file and no database at all\n";
    WriteFile(file.Path(), text);

    auto log = Engine::CaptureLogSink::Install();
    // SQLite does not look at the content when it opens a file, only on first use. The failure
    // must nevertheless show up here and not at the first query.
    SQLiteAccess db(file.Path());
    EXPECT_EQ(log->Lines(), std::vector<std::string>{"file is not a database"});
    EXPECT_FALSE(db.IsOpen());
    try {
        db.ReadFullTable("Rows");
        ADD_FAILURE() << "no failure";
    } catch (const Vorn::InvalidOperationException& e) {
        EXPECT_EQ(std::string(e.what()), "No connection to the database: file is not a database");
    }
    db.CloseConnection();
    // Compared inside EXPECT_TRUE so that a failure does not print both texts in full.
    EXPECT_TRUE(ReadFile(file.Path()) == text);
}

TEST(SQLiteFile, DamagedPagesFailWithSQLitesErrorAndAreNotWrittenOver) {
    TempDatabase file;
    MakeDatabase(file.Path(), 2000, "delete");
    std::string bytes = ReadFile(file.Path());
    // Makes sure there are table pages after the first 4096 bytes; otherwise the loop below would
    // have little or nothing to ruin.
    ASSERT_GT(bytes.size(), 4096u * 4);
    // Keep the header page, ruin the table's pages.
    for (std::size_t i = 4096; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(0xA5 ^ (i * 7));
    // The first page also holds the schema, so the file still opens and the table is found; the
    // damage is met only when rows are read.
    WriteFile(file.Path(), bytes);

    SQLiteAccess db(file.Path());
    ASSERT_TRUE(db.IsOpen());
    try {
        SQLiteDataReader reader = db.ReadFullTable("Rows");
        while (reader.Read()) {
        }
        ADD_FAILURE() << "no failure";
    } catch (const SQLiteException& e) {
        EXPECT_EQ(e.PrimaryResultCode(), SQLITE_CORRUPT) << e.what();
        EXPECT_NE(std::string(e.what()).find("malformed"), std::string::npos) << e.what();
    }
    // An insert and a delete both have to go through the ruined table, and the failed transaction
    // must not write any page back.
    EXPECT_THROW(db.ExecuteNonQueryTransaction({{"INSERT INTO Rows VALUES (?, ?)", {"9999", "x"}},
                                                {"DELETE FROM Rows WHERE id < ?", {"100"}}}),
                 SQLiteException);
    db.CloseConnection();
    // Opening switched the journal mode, which lives in the 100-byte file header;
    // every page after it is as it was.
    std::string after = ReadFile(file.Path());
    ASSERT_EQ(after.size(), bytes.size());
    EXPECT_TRUE(after.compare(100, std::string::npos, bytes, 100) == 0);
}

TEST(SQLiteFile, ReadOnlyFileReadsButRefusesWrites) {
    TempDatabase file;
    MakeDatabase(file.Path(), 10, "delete");
    std::string before = ReadFile(file.Path());
    ASSERT_EQ(chmod(file.Path().c_str(), 0444), 0);

    // Root writes to any file, so the check runs as an unprivileged user.
    auto check = [&]() -> int {
        // Reports through a return value, 0 for success and another number for each way to fail,
        // because in the forked case only the exit status reaches the parent.
        SQLiteAccess db(file.Path());
        if (!db.IsOpen())
            return 10;
        if (RowCount(db) != 10)
            return 11;
        try {
            db.InsertValues("Rows", {"11", "x"});
            return 12;
        } catch (const SQLiteException& e) {
            if (e.PrimaryResultCode() != SQLITE_READONLY)
                return 13;
            if (std::string(e.what()) != "attempt to write a readonly database")
                return 14;
        }
        try {
            db.ExecuteNonQueryTransaction({"DELETE FROM Rows"});
            return 15;
        } catch (const SQLiteException& e) {
            if (e.PrimaryResultCode() != SQLITE_READONLY)
                return 16;
        }
        // The refused DELETE must leave the connection usable and all ten rows readable.
        return RowCount(db) == 10 ? 0 : 17;
    };
    int result;
    if (geteuid() != 0) {
        result = check();
    } else {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The group is changed first: once the user has been given up, the process may no
            // longer change its group.
            if (setgid(65534) != 0 || setuid(65534) != 0)
                _exit(20);
            // _exit skips destructors and exit handlers, so the child neither cleans up the
            // parent's temporary file nor goes on with the test run.
            _exit(check());
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        result = WEXITSTATUS(status);
    }
    // Restores write access before the checks, so that it happens whatever their outcome.
    chmod(file.Path().c_str(), 0644);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(ReadFile(file.Path()) == before);
}

TEST(SQLiteFile, LockedByAnotherConnectionFailsAfterTheBusyTimeOut) {
    TempDatabase file;
    MakeDatabase(file.Path(), 10);
    SQLiteAccess db(file.Path());
    // Keeps the test short: each blocked write below waits this long before it gives up.
    db.SetBusyTimeout(std::chrono::milliseconds(20));

    RawConnection other(file.Path());
    // BEGIN IMMEDIATE takes the write lock at once, and the transaction stays open until the
    // ROLLBACK further down.
    ASSERT_EQ(other.Exec("BEGIN IMMEDIATE; DELETE FROM Rows WHERE id > 5;"), SQLITE_OK);
    // Tries a single insert and a transaction, since both must report the lock in the same way.
    for (auto write :
         {std::function<void()>([&] {
              db.InsertValues("Rows", {"11", "x"});
          }),
          std::function<void()>([&] {
              db.ExecuteNonQueryTransaction({{"INSERT INTO Rows VALUES (?, ?)", {"12", "y"}}});
          })}) {
        try {
            write();
            ADD_FAILURE() << "no failure";
        } catch (const SQLiteException& e) {
            EXPECT_EQ(e.PrimaryResultCode(), SQLITE_BUSY);
            EXPECT_EQ(std::string(e.what()), "database is locked");
        }
    }
    // In WAL mode the other connection's write does not stop reading.
    EXPECT_EQ(RowCount(db), 10);
    ASSERT_EQ(other.Exec("ROLLBACK;"), SQLITE_OK);
    // The same connection can write again once the lock is gone, so the failed attempts left no
    // transaction open.
    EXPECT_EQ(db.InsertValues("Rows", {"11", "x"}), 1);
    EXPECT_EQ(RowCount(db), 11);
}

TEST(SQLiteFile, ProcessKilledInsideALargeTransactionLeavesTheFileIntact) {
    TempDatabase file;
    MakeDatabase(file.Path(), 100);

    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // If the test process itself dies, the child is killed with it and does not keep
        // inserting.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        close(pipeFds[0]);
        SQLiteAccess db(file.Path());
        // A small page cache makes the open transaction spill into the WAL file,
        // so the kill lands while uncommitted pages are on disk.
        db.ExecuteNonQuery("PRAGMA cache_size=8");
        db.BeginTransaction();
        // Nothing in the loop commits. The child signals after 20001 rows and carries on, so the
        // kill arrives in the middle of its work.
        for (int i = 1000; i < 5000000; ++i) {
            db.InsertValues("Rows", {std::to_string(i), std::string(100, 'q')});
            if (i == 21000 && write(pipeFds[1], "k", 1) != 1)
                _exit(2);
        }
        _exit(3);  // never reached before the kill
    }
    // With the parent's copy of the write end closed, a child that dies early ends the wait at
    // once; read then returns 0 and the check below fails.
    close(pipeFds[1]);
    pollfd ready{pipeFds[0], POLLIN, 0};
    ASSERT_EQ(poll(&ready, 1, 60000), 1) << "the child never got deep into its transaction";
    char byte = 0;
    ASSERT_EQ(read(pipeFds[0], &byte, 1), 1);
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(pipeFds[0]);
    // Ended by the signal, and not by one of the _exit calls.
    ASSERT_TRUE(WIFSIGNALED(status));
    // Must be checked before the file is opened again, since opening recovers the log. More than
    // 32768 bytes show that uncommitted pages really had reached the disk.
    EXPECT_GT(std::filesystem::file_size(file.Path() + "-wal"), 4096u * 8);

    SQLiteAccess db(file.Path());
    ASSERT_TRUE(db.IsOpen());
    EXPECT_EQ(db.ExecuteScalar("PRAGMA integrity_check").ToString(), "ok");
    // Recovery ignores log entries without a commit, so only the first 100 rows remain and none of
    // the ids from 1000 upward.
    EXPECT_EQ(RowCount(db), 100);
    EXPECT_EQ(db.ExecuteScalar("SELECT max(id) FROM Rows").integer, 100);
    EXPECT_EQ(db.InsertValues("Rows", {"101", "after"}), 1);
}

TEST(SQLiteFile, ClosingMovesTheWriteAheadLogIntoTheFile) {
    TempDatabase file;
    {
        SQLiteAccess db(file.Path());
        db.ExecuteNonQuery("CREATE TABLE Rows(id INTEGER PRIMARY KEY, payload TEXT)");
        db.InsertValues("Rows", {"1", "kept"});
        EXPECT_TRUE(std::filesystem::exists(file.Path() + "-wal"));
        // When the last connection closes, SQLite moves the log into the main file and deletes it.
        db.CloseConnection();
    }
    EXPECT_FALSE(std::filesystem::exists(file.Path() + "-wal"));
    // A copy of the file alone holds the row.
    std::string copy = file.Path() + "-copy.db";
    // Copies only the main file, so a row still in the log would be missing from the copy.
    WriteFile(copy, ReadFile(file.Path()));
    {
        SQLiteAccess db(copy);
        EXPECT_EQ(db.ExecuteScalar("SELECT payload FROM Rows WHERE id = 1").ToString(), "kept");
    }
    // Opening the copy can create side files next to it; removing one that does not exist is not
    // an error.
    for (const char* suffix : {"", "-wal", "-shm"})
        std::filesystem::remove(copy + suffix);
}
