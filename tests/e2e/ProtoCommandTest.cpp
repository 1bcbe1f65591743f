/*
 * Encodes JSON into a binary record with vorn proto encode, then hands that file to the other
 * subcommands and checks each one's exit code and a piece of its output. One test uses the records
 * the program knows by itself, the other adds a game's own with --idl. Both stop if the first
 * encode fails, since the decode rows read its result.
 */
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "ProgramRun.h"

namespace {

// Gives a path and creates only the folder, so a name nobody has written, such as missing.bin,
// serves as an unreadable file. The process id keeps test processes that run side by side apart.
// The folder is made anew on each call, so a test may remove it at its end without harming the
// next.
std::string TempPath(const std::string& name) {
    auto folder =
        std::filesystem::temp_directory_path() / ("vorn-proto-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    return (folder / name).string();
}

}  // namespace

TEST(ProtoCommand, EncodesAndDecodesRecords) {
    std::string json = TempPath("login.json");
    std::string encoded = TempPath("login.bin");
    std::ofstream(json) << R"({"terminal":"MOBIE","osType":2,"osVersion":"14","deviceModel":"Pixel",
                               "userpasswordLogin":{"username":"ann","password":"hunter2"}})";

    // RunVorn passes its arguments through the shell, which carries out the `>`: the binary record
    // lands in the file and not in the output.
    ProgramRun encode = RunVorn("proto encode CSLoginMsg " + json + " > " + encoded);
    ASSERT_EQ(encode.exitCode, 0) << encode.output;

    // The rows share the one encoded login. Its text form masks the password while --json prints
    // it, and osType 2 comes back as Android. Read as a CSTroopDataMsg the same bytes lack a
    // required field, and given to encode they are not JSON.
    struct Case {
        std::string arguments;
        int exitCode;
        const char* expected;  // a piece of the output
    } cases[] = {
        {"proto list", 0, "110031   CSTroopNameModifyMsg"},
        {"proto list", 0, "-        MailInfo"},
        {"proto decode CSLoginMsg " + encoded, 0,
         "CSLoginMsg(Terminal: MOBIE, OsType: Android, OsVersion: 14, DeviceModel: Pixel, "
         "UserpasswordLogin: "
         "UserPasswordLogin(Username: ann, Password: ***))"},
        {"proto decode --json CSLoginMsg - < " + encoded, 0, "\"password\": \"hunter2\""},
        {"proto decode NoSuchMsg " + encoded, 1, "unknown record 'NoSuchMsg'"},
        {"proto decode CSTroopDataMsg " + encoded, 1, "Required field 'troopId' of CSTroopDataMsg"},
        {"proto decode CSLoginMsg " + TempPath("missing.bin"), 1, "cannot read"},
        {"proto encode CSLoginMsg " + encoded, 1, "bad JSON"},
        {"proto encode CSGridDataMsg " + json, 1, "Unknown field"},
        {"proto decode --help", 0, "--json"},
        {"proto", 2, "vorn proto: A subcommand is required (see vorn proto --help)"},
    };
    for (const auto& c : cases) {
        ProgramRun run = RunVorn(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments << "\n" << run.output;
        EXPECT_NE(run.output.find(c.expected), std::string::npos) << c.arguments << "\n"
                                                                  << run.output;
    }
    std::filesystem::remove_all(std::filesystem::path(json).parent_path());
}

// A game's own records, read from its .thrift file beside the framework's.
TEST(ProtoCommand, EncodesAndDecodesAGamesOwnRecords) {
    std::string idl = std::string(VORN_TEST_DATA_DIR) + "/idl/chess.thrift";
    std::string json = TempPath("move.json");
    std::string encoded = TempPath("move.bin");
    // The header is written last here but expected before captured in the text form, so the output
    // does not follow the order of the JSON.
    std::ofstream(json)
        << R"({"move":{"from":12,"to":28},"captured":{"3":"ROOK"},"header":{"orderId":4}})";
    ProgramRun encode =
        RunVorn("proto --idl " + idl + " encode CSChessMoveMsg " + json + " > " + encoded);
    ASSERT_EQ(encode.exitCode, 0) << encode.output;

    // login.json belongs to the test above, which removes the folder when it finishes, so here it
    // cannot be read. A missing .thrift file ends with exit code 2, unlike the malformed one after
    // the loop, which ends with 1.
    struct Case {
        std::string arguments;
        int exitCode;
        const char* expected;
    } cases[] = {
        {"proto --idl " + idl + " list", 0, "500001   CSChessMoveMsg"},
        {"proto --idl " + idl + " list", 0, "110031   CSTroopNameModifyMsg"},
        {"proto --idl " + idl + " decode CSChessMoveMsg " + encoded, 0,
         "CSChessMoveMsg(move: Move(from: 12, to: 28), header: Header(orderId: 4), captured: "
         "{\"3\":\"ROOK\"})"},
        {"proto --idl " + idl + " decode --json CSChessMoveMsg - < " + encoded, 0,
         "\"captured\": {\n    \"3\": \"ROOK\""},
        {"proto --idl " + idl + " encode CSChessMoveMsg " + TempPath("login.json"), 1,
         "cannot read"},
        {"proto decode CSChessMoveMsg " + encoded, 1, "a game's own records need --idl FILE"},
        {"proto --idl " + TempPath("none.thrift") + " list", 2, "none.thrift"},
    };
    std::ofstream(TempPath("bad.thrift")) << "struct A {\n  1: i32\n}\n";
    for (const auto& c : cases) {
        ProgramRun run = RunVorn(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments << "\n" << run.output;
        EXPECT_NE(run.output.find(c.expected), std::string::npos) << c.arguments << "\n"
                                                                  << run.output;
    }
    // Kept out of the table because the expected text contains the path: a `const char*` taken
    // from such a temporary string would dangle.
    ProgramRun bad = RunVorn("proto --idl " + TempPath("bad.thrift") + " list");
    EXPECT_EQ(bad.exitCode, 1) << bad.output;
    EXPECT_NE(bad.output.find("vorn proto list: " + TempPath("bad.thrift") +
                              ":3: expected the field's name, found '}'"),
              std::string::npos)
        << bad.output;
    std::filesystem::remove_all(std::filesystem::path(json).parent_path());
}
