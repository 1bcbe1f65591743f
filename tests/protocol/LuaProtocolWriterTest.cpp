#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "protocol/IdlReader.h"
#include "protocol/LuaProtocolWriter.h"

using GameNetwork::Message::IdlProtocol;
using GameNetwork::Message::IdlReader;
using GameNetwork::Message::LuaModule;
using GameNetwork::Message::LuaProtocolWriter;

namespace {

std::vector<LuaModule> ChessModules() {
    std::ifstream file(std::string(VORN_TEST_DATA_DIR) + "/idl/chess.thrift");
    std::stringstream text;
    text << file.rdbuf();
    std::string extra =
        "\nconst string ODD = \"a\\n\\\"b\\\"\\\\\xc3\xa9\"\nenum Flow { end, until }\n";
    return LuaProtocolWriter::Write(
        IdlProtocol(IdlProtocol::FrameworkDocument(),
                    {IdlReader::Read(text.str() + extra, "protocol/chess.thrift",
                                     {&IdlProtocol::FrameworkDocument()})}));
}

const LuaModule* Find(const std::vector<LuaModule>& modules, const std::string& name) {
    for (const LuaModule& module : modules) {
        if (module.fileName == name)
            return &module;
    }
    return nullptr;
}

}  // namespace

// The lines a game's file adds to its own modules and to those that list the
// whole protocol.
TEST(LuaProtocolWriter, WritesAGamesModulesBesideTheFrameworks) {
    struct Case {
        const char* module;
        const char* line;
    } cases[] = {
        {"Move.lua", "-- Generated from chess.thrift by Vorn's protocol generator. Do not edit.\n"},
        {"Move.lua", "return ThriftBinary.Record(\"Move\", nil, {\n"},
        {"Move.lua",
         "    { id = 3, name = \"promotion\", type = T.I32, enum = \"Piece\", default = 5 },\n"},
        {"CSChessMoveMsg.lua",
         "local Header = require(\"Header\")\nlocal Move = require(\"Move\")\n"},
        {"CSChessMoveMsg.lua", "return ThriftBinary.Record(\"CSChessMoveMsg\", 500001, {\n"},
        {"CSChessMoveMsg.lua", "name = \"notes\", type = T.SET, elem = { type = T.STRING } },\n"},
        {"CSChessMoveMsg.lua",
         "type = T.MAP, key = { type = T.I32 }, value = { type = T.I32, enum = \"Piece\" } },\n"},
        {"CSChessMoveMsg.lua", "name = \"clock\", type = T.DOUBLE, default = 1.5 },\n"},
        {"SCChessMovedMsg.lua",
         "name = \"moves\", type = T.LIST, elem = { type = T.STRUCT, struct = Move } },\n"},
        {"Piece.lua", "    KNIGHT = 2,\n"},
        {"Flow.lua", "    [\"end\"] = 0,\n    [\"until\"] = 1,\n"},
        {"ChessConstants.lua", "    CORNERS = { 0, 7, 56, 63 },\n"},
        {"ChessConstants.lua", "    OPENING = \"e4\",\n"},
        {"ChessConstants.lua", "    ODD = \"a\\010\\\"b\\\"\\\\\\195\\169\",\n"},
        {"GameMessage.lua", "    \"CSLoginMsg\",\n"},
        {"GameMessage.lua", "    \"SCChessMovedMsg\",\n}\n"},
        {"GameMessage.lua", "    CSChessMoveMsg = 500001,\n    SCChessMovedMsg = 500002,\n}\n"},
        {"GameMessage.lua",
         "-- Generated from game.thrift, chess.thrift by Vorn's protocol generator."},
        {"ClientMessageIdConstants.lua",
         "    SC_DATA_DELETE_TAIL = 229999,\n    CS_CHESS_MOVE = 500001,\n"},
        {"ChannelCodeConstants.lua", "    QUICK_LOGIN = \"001\",\n}\n"},
    };
    auto modules = ChessModules();
    for (const Case& c : cases) {
        const LuaModule* module = Find(modules, c.module);
        ASSERT_NE(module, nullptr) << c.module;
        EXPECT_NE(module->text.find(c.line), std::string::npos) << c.module << " lacks\n"
                                                                << c.line << "\n"
                                                                << module->text;
    }
    EXPECT_EQ(Find(modules, "ThriftBinary.lua"), nullptr);
    EXPECT_NE(Find(modules, "CSLoginMsg.lua"), nullptr);
}
