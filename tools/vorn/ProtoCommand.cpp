/*
 * Adds the `proto` command, whose actions list the known records, encode JSON into Thrift binary
 * and decode that binary into text or JSON. Setup only registers options and callbacks; the work
 * happens when CLI11 has parsed the command line and calls the chosen action. Encode and decode
 * both create an empty record by name, then fill it from the input. Each action runs inside
 * Guarded, which reports failures and sets the caller's exit code.
 */
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <thrift/Thrift.h>
#include <nlohmann/json.hpp>

#include "Command.h"
#include "protocol/GameRecords.h"
#include "protocol/IdlProtocol.h"
#include "protocol/RecordCatalog.h"
#include "protocol/RecordCodec.h"

namespace Vorn::Tools {

namespace {

using GameNetwork::Message::GameRecords;
using GameNetwork::Message::IdlProtocol;
using GameNetwork::Message::MessageRecord;
using GameNetwork::Message::RecordCatalog;
using GameNetwork::Message::RecordCodec;

// Reads a whole file, or standard input for "-", as bytes.
std::string ReadInput(const std::string& path) {
    if (path == "-") {
        std::ostringstream bytes;
        // With empty input this insertion sets the failbit of bytes, which does no harm here: the
        // result is an empty string.
        bytes << std::cin.rdbuf();
        return bytes.str();
    }
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw std::runtime_error("cannot read '" + path + "'");
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The game's own files given with --idl beside the framework's; null without.
std::shared_ptr<const IdlProtocol> GameProtocol(const std::vector<std::string>& idl) {
    if (idl.empty())
        return nullptr;
    return std::make_shared<const IdlProtocol>(IdlProtocol::WithGameFiles(idl));
}

// Throws instead of returning null, so callers can dereference the result at once. A null
// Protocol() means no --idl was given, which decides the hint that ends the message.
std::unique_ptr<MessageRecord> MakeRecord(const std::string& name, const GameRecords& records) {
    if (auto record = records.Create(name))
        return record;
    throw std::runtime_error("unknown record '" + name + "' (see vorn proto list" +
                             (records.Protocol() ? " with the same --idl files)"
                                                 : "; a game's own records need --idl FILE)"));
}

// Runs one action, turning its failure into one line on stderr and exit code 1.
template <class Action>
void Guarded(const char* what, int& exitCode, Action action) {
    try {
        action();
        // Reached only when the action returns normally. The catch covers std::exception, so an
        // action must throw types derived from it to end as one line of text.
        exitCode = Success;
    } catch (const std::exception& e) {
        std::cerr << "vorn proto " << what << ": " << e.what() << "\n";
        exitCode = Failure;
    }
}

struct ProtoOptions {
    std::vector<std::string> Idl;
    std::string Record;
    std::string Input;
    bool Json = false;
};

}  // namespace

void SetupProtoCommand(CLI::App& app, int& exitCode) {
    CLI::App* proto = app.add_subcommand("proto", "Encode and decode game protocol records");
    // One action per run is what lets encode and decode bind their arguments to the same Record
    // and Input fields.
    proto->require_subcommand(1);
    // CLI11 keeps pointers to the option targets until parsing ends.
    auto options = std::make_shared<ProtoOptions>();
    // The option belongs to proto itself, so the three actions share the list of files.
    proto
        ->add_option("--idl", options->Idl,
                     "A game's own .thrift file, read beside the framework's (may repeat)")
        ->check(CLI::ExistingFile);

    CLI::App* list =
        proto->add_subcommand("list", "Print every record with its message identifier");
    // The options are captured by value, which keeps the shared struct alive after setup returns.
    // exitCode is captured by reference, so the caller's variable must outlive parsing.
    list->callback([&exitCode, options] {
        Guarded("list", exitCode, [&] {
            auto protocol = GameProtocol(options->Idl);
            for (const auto& info : RecordCatalog::All()) {
                // An identifier of 0 is printed as a dash, padded to the same eight columns as the
                // numbers.
                std::string id = info.MessageId ? std::to_string(info.MessageId) : "-";
                std::printf("%-8s %s\n", id.c_str(), info.Name);
            }
            // The game's own structs follow the catalog's records; without --idl the protocol is
            // null and the list ends here.
            if (protocol) {
                for (const auto& game : protocol->Games()) {
                    for (const auto& s : game.structs) {
                        std::string id = s.messageId ? std::to_string(s.messageId) : "-";
                        std::printf("%-8s %s\n", id.c_str(), s.name.c_str());
                    }
                }
            }
        });
    });

    CLI::App* encode = proto->add_subcommand("encode",
                                             "Write a record given as JSON (keyed by field names) "
                                             "in the Thrift binary protocol to stdout");
    encode->add_option("RECORD", options->Record, "Record name, e.g. CSLoginMsg")->required();
    encode->add_option("IN.json", options->Input, "JSON file, or - for standard input")->required();
    encode->callback([&exitCode, options] {
        Guarded("encode", exitCode, [&] {
            auto record = MakeRecord(options->Record, GameRecords(GameProtocol(options->Idl)));
            nlohmann::json json;
            // Only errors in the JSON syntax get the "bad JSON" prefix. A file that can't be read
            // throws a runtime_error, which passes through with its own text.
            try {
                json = nlohmann::json::parse(ReadInput(options->Input));
            } catch (const nlohmann::json::parse_error& e) {
                throw std::runtime_error(std::string("bad JSON: ") + e.what());
            }
            GameRecords::FromJson(json, *record);
            std::string bytes = RecordCodec::Encode(*record);
            // Written by length because the encoded bytes may contain zeros. No newline follows,
            // so stdout holds exactly the record and can be piped into decode.
            std::cout.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            std::cout.flush();
        });
    });

    CLI::App* decode =
        proto->add_subcommand("decode", "Read one encoded record and print its text form");
    decode->add_option("RECORD", options->Record, "Record name, e.g. SCTroopBatchDataMsg")
        ->required();
    decode->add_option("FILE", options->Input, "Encoded record, or - for standard input")
        ->required();
    decode->add_flag("--json", options->Json,
                     "Print a JSON object keyed by the field names instead");
    decode->callback([&exitCode, options] {
        Guarded("decode", exitCode, [&] {
            auto record = MakeRecord(options->Record, GameRecords(GameProtocol(options->Idl)));
            // Thrift's exceptions get a "bad input" prefix, while the runtime_error of an
            // unreadable file keeps its own message.
            try {
                RecordCodec::Decode(ReadInput(options->Input), *record);
            } catch (const apache::thrift::TException& e) {
                throw std::runtime_error(std::string("bad input: ") + e.what());
            }
            if (options->Json) {
                // Indents by two spaces and leaves non-ASCII text unescaped. The replace handler
                // puts U+FFFD where a string isn't valid UTF-8; the default handler would throw,
                // and a record with raw bytes in a string couldn't be printed. Such a string
                // doesn't come back unchanged through encode.
                std::cout << GameRecords::ToJson(*record).dump(
                                 2, ' ', false, nlohmann::json::error_handler_t::replace)
                          << "\n";
            } else
                std::cout << record->ToString() << "\n";
        });
    });
}

}  // namespace Vorn::Tools
