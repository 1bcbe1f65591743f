/*
 * Takes game folders through the new, test, run and pack subcommands and judges each run by its
 * exit code and by pieces of its output. Many tests start from NewGame, which makes a folder from
 * the template, then use Write to plant a feature or a fault and run the program on the result.
 * Runs within one test build on each other through the files left in that folder, so their order
 * matters. Tests do not share folders: each names its own scratch folder, and the sample is either
 * tested in place or copied first.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "ProgramRun.h"

namespace fs = std::filesystem;

namespace {

// Replaces the whole file. The parent folders are made first because an ofstream does not create
// them, and the stream is a temporary, so the text is flushed and the file closed before the next
// command reads it.
void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::trunc) << text;
}

// The quotes keep a path with spaces one argument on the command line. The path must hold no
// single quote of its own.
std::string Quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

// A new game folder from the template.
fs::path NewGame(const std::string& scratch) {
    // Only the parent is prepared here. The mygame folder is left for the command to create,
    // because it refuses a folder that exists already.
    fs::path game = FreshFolder(scratch) / "mygame";
    ProgramRun made = RunVorn("new " + Quoted(game));
    // An EXPECT, since ASSERT needs a function returning void. After a failure the caller still
    // gets the path and carries on.
    EXPECT_EQ(made.exitCode, 0) << made.output;
    return game;
}

}  // namespace

TEST(GameFolder, ANewGameTestsRunsAndPacks) {
    fs::path game = NewGame("new");
    ProgramRun tested = RunVorn("test " + Quoted(game) + " --junit " + Quoted(game / "junit.xml"));
    EXPECT_EQ(tested.exitCode, 0) << tested.output;
    EXPECT_NE(tested.output.find("ok     tests/main_test.lua: a click on the button counts"),
              std::string::npos)
        << tested.output;
    // These two template tests are also part of the total in
    // FailingCasesAreReportedWithFileLineAndValues.
    EXPECT_NE(tested.output.find("2 tests in 1 files, 0 failed"), std::string::npos)
        << tested.output;
    EXPECT_TRUE(fs::exists(game / "junit.xml"));

    ProgramRun run =
        RunVorn("run " + Quoted(game) + " --virtual-clock --data-dir " + Quoted(game / "data"));
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("[mygame] idle, quitting after 0 clicks"), std::string::npos)
        << run.output;

    // The package holds the settings as setting files, the framework's scripts
    // and a default asset manager setting.
    ProgramRun packed = RunVorn("pack " + Quoted(game) + " -o " + Quoted(game / "mygame.zip"));
    EXPECT_EQ(packed.exitCode, 0) << packed.output;
    // The pieces are matched against the listing that pack prints. The space and parenthesis after
    // VornSetting pin the end of the entry's name, where its size follows, so an entry with an
    // extension would not match.
    for (const char* entry :
         {"assets/VornSetting/VornSetting (", "assets/Vorn/Lua/Thrift/",
          "resources/VornAssetManagerSetting.json", "assets/Lua/Game/Main.lua"}) {
        EXPECT_NE(packed.output.find(entry), std::string::npos) << entry << "\n" << packed.output;
    }
    // The JSON source of the setting must not be packed under its own name. The entry
    // VornAssetManagerSetting.json does not trip this, as it has no "VornSetting.json" in it.
    EXPECT_EQ(packed.output.find("VornSetting.json"), std::string::npos) << packed.output;
}

TEST(GameFolder, NewRefusesAFolderInUseAndABadName) {
    fs::path game = NewGame("again");
    ProgramRun again = RunVorn("new " + Quoted(game));
    EXPECT_EQ(again.exitCode, 1) << again.output;
    EXPECT_NE(again.output.find("exists already"), std::string::npos) << again.output;
    // The folder 9lives does not exist yet, so the name alone is at fault. That counts as bad
    // usage and gives 2, where the folder in use above gave 1.
    ProgramRun bad = RunVorn("new " + Quoted(game.parent_path() / "9lives"));
    EXPECT_EQ(bad.exitCode, 2) << bad.output;
}

TEST(GameFolder, TheSamplesOwnTestsPass) {
    ProgramRun tested = RunVorn("test " + Quoted(VORN_SAMPLE_FOLDER));
    EXPECT_EQ(tested.exitCode, 0) << tested.output;
    // The comma and space matter: a bare "0 failed" would also be found in "10 failed".
    EXPECT_NE(tested.output.find(", 0 failed"), std::string::npos) << tested.output;
}

// A failing case names its file and line and shows both values; a case that
// errors, waits in vain or clicks nothing fails on its own, and the others
// still run, each on a fresh boot.
TEST(GameFolder, FailingCasesAreReportedWithFileLineAndValues) {
    fs::path game = NewGame("failing");
    Write(game / "tests" / "broken_test.lua",
          "Test.case('wrong label', function()\n"
          "  Test.waitUntil(function() return Test.exists('lbClicks') end, 60, 'the window')\n"
          "  Test.equal(Test.text('lbClicks'), 'Clicks: 7', 'the label')\n"
          "end)\n"
          "Test.case('never shown', function() Test.click('nothere', 10) end)\n"
          "Test.case('waits in vain', function() Test.waitUntil(function() return false end, 5, 'a "
          "miracle') end)\n"
          "Test.case('fresh boot', function()\n"
          "  Test.waitUntil(function() return Test.exists('lbClicks') end, 60, 'the window')\n"
          "  Test.equal(Test.text('lbClicks'), 'Clicks: 0')\n"
          "end)\n");
    ProgramRun tested = RunVorn("test " + Quoted(game));
    EXPECT_EQ(tested.exitCode, 1) << tested.output;
    // The total is the template's 2 tests plus the 4 written here, in 2 files. Three of the four
    // fail, and the last one passes because its counter starts at 0 again.
    for (const char* line : {
             "FAILED tests/broken_test.lua: wrong label",
             "tests/broken_test.lua:3: the label: expected \"Clicks: 7\", got \"Clicks: 0\"",
             "tests/broken_test.lua:5: never clicked 'nothere'",
             "tests/broken_test.lua:6: a miracle not reached in 5 frames",
             "ok     tests/broken_test.lua: fresh boot",
             "6 tests in 2 files, 3 failed",
         }) {
        EXPECT_NE(tested.output.find(line), std::string::npos) << line << "\n" << tested.output;
    }
}

TEST(GameFolder, ScreenshotsAreStoredThenCompared) {
    fs::path game = NewGame("pictures");
    Write(game / "tests" / "picture_test.lua",
          "Test.case('window', function()\n"
          "  Test.waitUntil(function() return Test.exists('lbClicks') end, 60, 'the window')\n"
          "  Test.frames(2)\n"
          "  Test.screenshot('main')\n"
          "end)\n");
    // The same folder is tested three times. Without a stored picture the case fails,
    // --update-pictures then writes main.png and passes, and the last run passes by comparing with
    // that file.
    ProgramRun missing = RunVorn("test " + Quoted(game));
    EXPECT_EQ(missing.exitCode, 1) << missing.output;
    EXPECT_NE(missing.output.find("no stored picture"), std::string::npos) << missing.output;
    ProgramRun stored = RunVorn("test " + Quoted(game) + " --update-pictures");
    EXPECT_EQ(stored.exitCode, 0) << stored.output;
    EXPECT_TRUE(fs::exists(game / "tests" / "pictures" / "main.png"));
    ProgramRun compared = RunVorn("test " + Quoted(game));
    EXPECT_EQ(compared.exitCode, 0) << compared.output;
}

// Each fault in a game folder is one line that names the file and what is wrong.
TEST(GameFolder, BrokenFoldersFailWithOneLineNamingTheFile) {
    struct Case {
        const char* name;
        const char* file;  // relative to the game folder; empty: removed
        // Null removes the file instead of writing it. Not looked at when thrift is set, so those
        // rows leave both file and content null.
        const char* content;
        const char* expected;  // in the one line
        // When set, game.json lists protocol/my.thrift with this text.
        const char* thrift = nullptr;
    } cases[] = {
        {"json syntax", "game.json", "{\n  \"name\": \"mygame\",\n  \"version\": \n}\n",
         "game.json:4: "},
        {"no name", "game.json", "{\"version\": \"1\", \"start\": \"assets/Lua/RequireList.lua\"}",
         "game.json: needs \"name\""},
        {"start missing", "assets/Lua/RequireList.lua", nullptr,
         "the start file 'assets/Lua/RequireList.lua' does not exist"},
        {"own protocol", "game.json",
         "{\"name\": \"mygame\", \"version\": \"1\", \"start\": \"assets/Lua/RequireList.lua\", "
         "\"protocol\": [\"my.thrift\"]}",
         "game.json: the protocol file 'my.thrift' does not exist."},
        {"protocol outside the folder", "game.json",
         "{\"name\": \"mygame\", \"version\": \"1\", \"start\": \"assets/Lua/RequireList.lua\", "
         "\"protocol\": [\"../my.thrift\"]}",
         "game.json: \"protocol\" lists .thrift files inside the game folder"},
        {"thrift syntax", nullptr, nullptr,
         "protocol/my.thrift:3: expected ':' after the field id, found 'required'",
         "struct Move {\n  1: required i32 from\n  2 required i32 to\n}\n"},
        {"thrift identifier", nullptr, nullptr,
         "protocol/my.thrift:1: message identifier 100001 of CS_MOVE (CSMoveMsg) collides with "
         "CS_LOGIN (CSLoginMsg) of game.thrift:15",
         "const i32 CS_MOVE = 100001\nstruct CSMoveMsg {}\n"},
        {"setting syntax", "assets/VornSetting/VornSetting.json",
         "{\n\"type\": \"VornSetting\",\n\"_luaSearchPaths\": [,]\n}", "VornSetting.json:3: "},
        {"setting member", "assets/VornSetting/VornSetting.json", "{\"type\": \"NoSuchRecord\"}",
         "VornSetting.json: "},
    };
    for (const Case& c : cases) {
        // The case names hold spaces, so these folders do too, and the commands rely on Quoted.
        fs::path game = NewGame(std::string("broken-") + c.name);
        // A thrift row needs two files, the .thrift text and a game.json that lists it. This
        // branch has to come first, because file is null in such a row and must not be joined to
        // the path.
        if (c.thrift) {
            Write(game / "protocol" / "my.thrift", c.thrift);
            Write(game / "game.json",
                  "{\"name\": \"mygame\", \"version\": \"1\", \"start\": "
                  "\"assets/Lua/RequireList.lua\", \"protocol\": [\"protocol/my.thrift\"]}");
        } else if (c.content) {
            Write(game / c.file, c.content);
        } else {
            fs::remove(game / c.file);
        }
        ProgramRun packed = RunVorn("pack " + Quoted(game) + " -o " + Quoted(game / "out.zip"));
        EXPECT_EQ(packed.exitCode, 1) << c.name << "\n" << packed.output;
        EXPECT_NE(packed.output.find(c.expected), std::string::npos) << c.name << "\n"
                                                                     << packed.output;
        // One newline in the whole output means one line, ended properly, with nothing before or
        // after it.
        EXPECT_EQ(std::count(packed.output.begin(), packed.output.end(), '\n'), 1) << c.name << "\n"
                                                                                   << packed.output;
    }
}

// A game's own .thrift file: its records are packed as Lua modules beside the
// framework's, and the game's scripts encode and decode them.
TEST(GameFolder, AGamesOwnProtocolIsPackedAndSpokenByItsScripts) {
    fs::path game = NewGame("own-protocol");
    fs::create_directories(game / "protocol");
    fs::copy_file(fs::path(VORN_TEST_DATA_DIR) / "idl" / "chess.thrift",
                  game / "protocol" / "chess.thrift");
    Write(game / "game.json",
          "{\"name\": \"mygame\", \"version\": \"1\", \"start\": \"assets/Lua/RequireList.lua\", "
          "\"protocol\": [\"protocol/chess.thrift\"], \"server\": \"server/server.lua\"}");
    // The in-process server knows the game's messages too (a handler for one it
    // did not know would stop its start).
    Write(game / "server" / "server.lua",
          "on('CSChessMoveMsg', function(client, msg) client:send('SCChessMovedMsg', {}) end)\n");
    // The script encodes a message and decodes it from the body alone, so name, id and values all
    // have to survive the trip. It also covers a default (promotion starts as QUEEN), a list and a
    // constant; CORNERS[4] is the fourth entry, as Lua counts from 1. The last line checks that a
    // framework message keeps its id beside the game's own.
    Write(game / "tests" / "chess_test.lua", R"(
Test.case("a move round-trips", function()
  local GameMessage = require("GameMessage")
  local move = require("Move").New()
  Test.equal(move.promotion, require("Piece").QUEEN)
  move.from, move.to = 12, 28
  local body = GameMessage.EncodeBody("CSChessMoveMsg", { move = move, notes = { "x" } })
  local name, value, id = GameMessage.DecodeBody(body)
  Test.equal(name, "CSChessMoveMsg")
  Test.equal(id, require("ClientMessageIdConstants").CS_CHESS_MOVE)
  Test.equal(value.move.to, 28)
  Test.equal(value.notes[1], "x")
  Test.equal(require("ChessConstants").CORNERS[4], 63)
  -- The framework's records are still there.
  Test.equal(GameMessage.IdOf("CSLoginMsg"), 100001)
end)
)");
    ProgramRun tested = RunVorn("test " + Quoted(game));
    EXPECT_EQ(tested.exitCode, 0) << tested.output;
    EXPECT_NE(tested.output.find("ok     tests/chess_test.lua: a move round-trips"),
              std::string::npos)
        << tested.output;

    ProgramRun packed = RunVorn("pack " + Quoted(game) + " -o " + Quoted(game / "mygame.zip"));
    EXPECT_EQ(packed.exitCode, 0) << packed.output;
    // The first four entries come from the game's protocol file, the last three from the
    // framework.
    for (const char* entry :
         {"assets/Vorn/Lua/Thrift/CSChessMoveMsg.lua", "assets/Vorn/Lua/Thrift/Move.lua",
          "assets/Vorn/Lua/Thrift/Piece.lua", "assets/Vorn/Lua/Thrift/ChessConstants.lua",
          "assets/Vorn/Lua/Thrift/GameMessage.lua", "assets/Vorn/Lua/Thrift/CSLoginMsg.lua",
          "assets/Vorn/Lua/Thrift/ThriftBinary.lua"}) {
        EXPECT_NE(packed.output.find(entry), std::string::npos) << entry << "\n" << packed.output;
    }
}

// "server" in game.json names the development server's script for run and test.
TEST(GameFolder, TheGamesServerScriptAnswersItsTests) {
    fs::path game = FreshFolder("scripted") / "town";
    fs::copy(VORN_SAMPLE_FOLDER, game, fs::copy_options::recursive);
    // Answers each login with a failure carrying 1001, the number looked for in the output at the
    // end.
    Write(game / "server" / "server.lua",
          "on('CSLoginMsg', function(client) client:send('SCLoginMsg', {failSystemInfo = "
          "{messageId = 1001}}) end)\n");
    Write(game / "game.json",
          "{\"name\": \"town\", \"version\": \"1\", \"start\": \"assets/Lua/RequireList.lua\", "
          "\"server\": "
          "\"server/server.lua\"}");
    // The sample's own tests would run as well and blur the result, so only the one written next
    // is left.
    fs::remove_all(game / "tests");
    // The script checks nothing after the click and just lets 600 frames pass for the answer to
    // arrive. The output check below ties the failing exit code to the refusal, not to a login
    // window that never came.
    Write(
        game / "tests" / "refused_test.lua",
        "Test.case('a refused login', function()\n"
        "  Test.waitUntil(function() return Test.exists('btnLogin') end, 120, 'the login window')\n"
        "  Test.click('btnLogin')\n"
        "  Test.frames(600)\n"
        "end)\n");
    ProgramRun tested = RunVorn("test " + Quoted(game));
    EXPECT_EQ(tested.exitCode, 1) << tested.output;
    EXPECT_NE(tested.output.find("login refused (1001)"), std::string::npos) << tested.output;
}
