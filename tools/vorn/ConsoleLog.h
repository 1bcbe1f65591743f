#pragma once

#include <string>
#include <string_view>

#include "engine/Debug.h"

namespace Vorn::Tools {

// What `vorn run` prints of the engine log on stderr: records at or above a
// level, without the chatter a developer rarely needs (the device line,
// "Lua function X not exists") unless asked to be verbose, and without the
// failure that ends the run, which the run reports once itself. Any thread.
class ConsoleLog : public Engine::ILogSink {
public:
    ConsoleLog(Engine::LogType minimum, bool verbose) : _minimum(minimum), _verbose(verbose) {}
    void Write(const Engine::LogRecord& record) override;

    // The level named "info", "warning" or "error"; ArgumentException otherwise.
    static Engine::LogType Level(const std::string& name);
    // An exception record's text without the type name before it
    // ("Vorn::IOException: Cannot read ..." becomes "Cannot read ...").
    static std::string_view WithoutTypeName(std::string_view message);

private:
    Engine::LogType _minimum;
    bool _verbose;
};

}  // namespace Vorn::Tools
