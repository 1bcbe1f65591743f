/*
 * Filters engine log records for the console and writes the remaining ones to stderr, with a
 * prefix for their level and without the C++ type name on exceptions.
 */
#include "ConsoleLog.h"

#include <iostream>
#include <regex>

#include "base/Exceptions.h"

namespace Vorn::Tools {

namespace {

bool IsChatter(std::string_view message) {
    // The boot's device line, and the host's note on each application function a game leaves out.
    return message.rfind(">>>>>>>", 0) == 0 ||
           (message.rfind("Lua function ", 0) == 0 && message.ends_with(" not exists"));
}

}  // namespace

void ConsoleLog::Write(const Engine::LogRecord& record) {
    // Needs LogType to run Log, Warning, Error, Exception from 0 upwards: the comparison relies on
    // that order, and the value indexes prefixes below.
    if (record.uncaught || record.type < _minimum || (!_verbose && IsChatter(record.message)))
        return;
    static const char* prefixes[] = {"", "Warning: ", "Error: ", "Exception: "};
    std::string_view message = record.type == Engine::LogType::Exception
                                   ? WithoutTypeName(record.message)
                                   : std::string_view(record.message);
    std::cerr << prefixes[static_cast<int>(record.type)] << message << '\n';
}

Engine::LogType ConsoleLog::Level(const std::string& name) {
    if (name == "info")
        return Engine::LogType::Log;
    if (name == "warning")
        return Engine::LogType::Warning;
    if (name == "error")
        return Engine::LogType::Error;
    throw ArgumentException("--log-level is info, warning or error, not '" + name + "'.");
}

// The result is a view into message, so the caller's text must outlive it. Text without a leading
// name and ": " comes back whole.
std::string_view ConsoleLog::WithoutTypeName(std::string_view message) {
    static const std::regex typeName("^[A-Za-z_]\\w*(::[A-Za-z_]\\w*)*: ");
    std::match_results<std::string_view::const_iterator> match;
    if (std::regex_search(message.begin(), message.end(), match, typeName)) {
        return message.substr(static_cast<std::size_t>(match.length(0)));
    }
    return message;
}

}  // namespace Vorn::Tools
