// The generated Lua records against the C++ ones, through the luajit program:
// what C++ encodes, Lua decodes and writes back byte for byte, and what Lua
// builds, C++ decodes to the expected record.
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ProtocolTestSupport.h"
#include "protocol/BinaryReader.h"
#include "protocol/RecordCodec.h"
#include "protocol/RecordJson.h"

namespace {

using GameNetwork::Message::MessageRecord;
using GameNetwork::Message::RecordCodec;

// The exit code stays -1 when the program could not be started or did not exit normally, so
// comparing it with 0 covers those outcomes too.
struct LuaRun {
    int exitCode = -1;
    std::string output;
};

// Quotes a word for the shell. The text must not contain a single quote itself, since that would
// end the quoting early.
std::string Quoted(const std::string& text) {
    return "'" + text + "'";
}

// Runs luajit with a test script from tests/protocol/lua and the module folder.
LuaRun RunLua(const std::string& script, const std::string& arguments) {
    // The script gets the module folder as its first argument, followed by the caller's arguments,
    // which must already be quoted. Error output is merged into the normal output so that a Lua
    // error message appears in the failing assertion.
    std::string command = Quoted(VORN_LUAJIT) + " " +
                          Quoted(std::string(VORN_SOURCE_DIR) + "/tests/protocol/lua/" + script) +
                          " " + Quoted(VORN_PROTOCOL_LUA_DIR) + " " + arguments + " 2>&1";
    LuaRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    std::array<char, 4096> chunk;
    // Reads until fread returns 0, before pclose waits for the program; a program with much output
    // could otherwise block on a full pipe.
    while (size_t n = std::fread(chunk.data(), 1, chunk.size(), pipe))
        run.output.append(chunk.data(), n);
    int status = pclose(pipe);
    // The status from pclose is a wait status, not an exit code. A program ended by a signal has
    // no exit code and is reported as -1.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Turns each pair of digits into one byte, so "0aff" gives the two bytes 0x0a and 0xff. A single
// digit left at the end is ignored.
std::string FromHex(const std::string& hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// Gives each test a temporary folder for the files it exchanges with Lua, created before the test
// and removed with its contents afterwards.
class LuaRecords : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time from using each other's
        // files.
        _folder = std::filesystem::temp_directory_path() /
                  ("vorn-lua-records-" + std::to_string(::getpid()));
        std::filesystem::create_directories(_folder);
    }
    void TearDown() override { std::filesystem::remove_all(_folder); }

    std::string PathOf(const std::string& name) const { return (_folder / name).string(); }

    // "<first word> <rest of line>" of every line of a file.
    static std::map<std::string, std::string> ReadLines(const std::string& path) {
        std::map<std::string, std::string> lines;
        std::ifstream file(path);
        std::string line;
        while (std::getline(file, line)) {
            auto space = line.find(' ');
            // A line without a space is kept with an empty rest, and a repeated first word
            // overwrites the earlier line. Names used as keys therefore must not contain spaces.
            lines[line.substr(0, space)] = space == std::string::npos ? "" : line.substr(space + 1);
        }
        return lines;
    }

    // Decodes `bytes` as a whole record named `name`, failing on bytes left over.
    static std::unique_ptr<MessageRecord> DecodeWhole(const std::string& name,
                                                      const std::string& bytes) {
        auto record = ProtocolTest::MakeRecord(name);
        GameNetwork::Message::BinaryReader reader(reinterpret_cast<const uint8_t*>(bytes.data()),
                                                  bytes.size());
        record->Read(reader);
        // Comparing the records alone would not reveal extra bytes behind a complete one, so
        // leftovers are an error of their own.
        if (reader.Remaining() != 0)
            throw std::runtime_error(std::to_string(reader.Remaining()) + " bytes left");
        return record;
    }

    std::filesystem::path _folder;
};

TEST_F(LuaRecords, DecodeEverySampleAndWriteItBackByteForByte) {
    std::map<std::string, std::string> encoded;
    {
        // The stream lives in its own block so that it is flushed and closed before luajit opens
        // the file; otherwise the script might see only part of it.
        std::ofstream input(PathOf("input.txt"));
        for (const auto& sample : ProtocolTest::Samples()) {
            std::string bytes = RecordCodec::Encode(*ProtocolTest::FromSample(sample));
            encoded[sample.Name] = bytes;
            // Each line holds the sample's name, the record type and the bytes. The type is needed
            // beside the name because several samples may use the same record.
            input << sample.Name << " " << sample.Record << " " << ProtocolTest::Hex(bytes) << "\n";
        }
    }
    LuaRun run =
        RunLua("roundtrip.lua", Quoted(PathOf("input.txt")) + " " + Quoted(PathOf("output.txt")));
    ASSERT_EQ(run.exitCode, 0) << run.output;

    auto results = ReadLines(PathOf("output.txt"));
    // Checked before the loop because looking up a missing name below would add an empty entry to
    // the map.
    ASSERT_EQ(results.size(), encoded.size()) << run.output;
    for (const auto& sample : ProtocolTest::Samples()) {
        const std::string& result = results[sample.Name];
        // Tests for the prefix "OK ". Anything else, including the empty text of a missing sample,
        // stops the test and is shown as the reason.
        ASSERT_EQ(result.rfind("OK ", 0), 0u) << sample.Name << ": " << result;
        std::string bytes = FromHex(result.substr(3));
        EXPECT_EQ(ProtocolTest::Hex(bytes), ProtocolTest::Hex(encoded[sample.Name])) << sample.Name;
        // Equal bytes already show that Lua wrote the record back unchanged; decoding them also
        // confirms that C++ reads them to the original values with nothing left over.
        auto decoded = DecodeWhole(sample.Record, bytes);
        EXPECT_TRUE(decoded->Equals(*ProtocolTest::FromSample(sample)))
            << sample.Name << ": " << decoded->ToString();
    }
}

TEST_F(LuaRecords, RecordsBuiltInLuaDecodeInCpp) {
    // The name is the key of the line looked up in the script's output, and the JSON describes the
    // record expected there. The values favour the edges: the smallest and largest integers,
    // negative zero, empty texts and maps, and text outside ASCII.
    struct Case {
        const char* name;
        const char* record;
        const char* json;
        int32_t messageId;  // non-zero: the line is a message body with this identifier
    } cases[] = {
        {"login", "CSLoginMsg",
         R"({"channelCode":"000","terminal":"MOBIE","osType":"Android","osVersion":"14","deviceModel":"Pixel 8",
             "deviceId":"dev-1","gsId":0,"userpasswordLogin":{"username":"ann","password":"пароль ✓"}})",
         0},
        {"extremes", "SCTroopData",
         R"({"charId":-9223372036854775808,"troopId":9223372036854775807,"state":"DEFENCING",
             "startLocationX":-2147483648,"endLocationY":2147483647,"startTime":9007199254740991,
             "endTime":-9007199254740992,"heroIdList":[1,-1,1099511627776],
             "troopUnitList":[{"unitId":1,"unitCount":2}],"troopName":""})",
         0},
        {"map", "CSTroopConscriptMsg",
         R"({"troopId":7,"conscriptMap":{"3":30,"-1":10,"1099511627776":5}})", 0},
        {"empty-map", "CSUnitConscriptMsg", R"({"conscriptMap":{},"immediately":false})", 0},
        {"nested", "SCGridBatchDataMsg",
         R"({"gridList":[{"x":1,"y":2,"troopKeyList":[{"charId":1,"aId":2,"troopId":3,"troopType":"NORMAL"}],
             "state":"BUILDING","constructionName":"Farm"},{"x":-5,"y":0}]})",
         0},
        {"doubles", "SCBenefitBatchDataMsg",
         R"({"benefitDataList":[{"charId":1,"benefitId":"a","benefitValue":0.1},
             {"charId":1,"benefitId":"b","benefitValue":-0.0},{"charId":1,"benefitId":"c","benefitValue":1e300},
             {"charId":1,"benefitId":"d","benefitValue":5e-324},{"charId":1,"benefitId":"e","benefitValue":-1.5}]})",
         0},
        {"bytes", "SCLoginMsg",
         R"({"failSystemInfo":{"messageId":5,"argv":["a","","b"],"tipLevel":{"level":-128,"second":127}},
             "passportId":"x"})",
         0},
        {"bools", "SCServerInfoMsg",
         R"({"currentServerTime":1700000000000,"switchList":[true,false,true]})", 0},
        {"body", "CSBuildConstructionMsg",
         R"({"constructionType":3,"x":1,"y":2,"constructionName":"Farm"})", 110100},
    };
    LuaRun run = RunLua("from_lua.lua", Quoted(PathOf("output.txt")));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    auto lines = ReadLines(PathOf("output.txt"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto expected = ProtocolTest::MakeRecord(c.record);
        GameNetwork::Message::RecordFromJson(nlohmann::json::parse(c.json), *expected);
        std::string want = RecordCodec::Encode(*expected);
        if (c.messageId != 0) {
            uint32_t id = static_cast<uint32_t>(c.messageId);
            // A message body starts with its identifier in four bytes, highest byte first. For
            // 110100, which is 0x0001AE14, these are 00 01 AE 14, followed by the encoded record.
            want = std::string{static_cast<char>(id >> 24), static_cast<char>(id >> 16),
                               static_cast<char>(id >> 8), static_cast<char>(id)} +
                   want;
        }
        // Stops at a missing line, because the lookup after it would silently create an empty one.
        ASSERT_TRUE(lines.count(c.name)) << run.output;
        std::string bytes = FromHex(lines[c.name]);
        EXPECT_EQ(ProtocolTest::Hex(bytes), ProtocolTest::Hex(want));
        // The four identifier bytes are not part of the record, so they are cut off before
        // decoding.
        auto decoded = DecodeWhole(c.record, c.messageId != 0 ? bytes.substr(4) : bytes);
        EXPECT_TRUE(decoded->Equals(*expected)) << decoded->ToString() << "\n"
                                                << expected->ToString();
    }
}

}  // namespace
