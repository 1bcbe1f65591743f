#pragma once

#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

enum class LogType { Log, Warning, Error, Exception };

struct LogRecord {
    LogType type = LogType::Log;
    std::string message;
    // Nothing caught it: it ended a behaviour moment or a task (as opposed to
    // a failure that code caught on purpose, logged and survived).
    bool uncaught = false;
};

class ILogSink {
public:
    virtual ~ILogSink() = default;
    virtual void Write(const LogRecord& record) = 0;
};

// The engine log: information, warning, error and exception records handed to
// every sink. Any thread may log; sinks are called under the log's lock, one
// record at a time.
class Debug {
public:
    static void Log(std::string_view message);
    static void LogWarning(std::string_view message);
    static void LogError(std::string_view message);
    // One record: the exception's type name, ": ", its message.
    static void LogException(const std::exception& exception);
    static void LogException(std::exception_ptr exception);
    // The same records for failures that nothing caught before the frame loop
    // (a behaviour moment, a task): marked uncaught.
    static void LogUncaughtException(const std::exception& exception);
    static void LogUncaughtException(std::exception_ptr exception);
    static void LogUncaughtError(std::string_view message);

    static void AddSink(std::shared_ptr<ILogSink> sink);
    static void RemoveSink(const std::shared_ptr<ILogSink>& sink);
    // Stops printing to stderr (the sink installed by default).
    static void RemoveDefaultSink();

    // "Vorn::VornException: message" text of an exception, as LogException writes it.
    static std::string Describe(const std::exception& exception);
    static std::string Describe(std::exception_ptr exception);

private:
    static void Write(LogType type, std::string_view message, bool uncaught = false);
};

// Prints each record as one line on stderr; installed by default.
class StderrLogSink : public ILogSink {
public:
    void Write(const LogRecord& record) override;
};

// Keeps every record written while it is installed, for tests to read.
// Install() adds it to the log; dropping the returned pointer removes it.
class CaptureLogSink : public ILogSink {
public:
    static std::shared_ptr<CaptureLogSink> Install();
    ~CaptureLogSink() override;

    void Write(const LogRecord& record) override;
    std::vector<LogRecord> Records() const;
    // The messages of the records of one type, in order.
    std::vector<std::string> Lines(LogType type = LogType::Log) const;
    void Clear();

private:
    mutable std::mutex _mutex;  // guards _records
    std::vector<LogRecord> _records;
};

}  // namespace Engine
