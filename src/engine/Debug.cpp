/*
 * Turns log calls into LogRecords and hands each one to every installed sink. The public logging
 * functions choose a type and a text and end in Write, which walks the sink list under one mutex;
 * adding and removing sinks takes the same mutex. A StderrLogSink is in the list from the start,
 * while a CaptureLogSink collects records for later reading and takes itself out when destroyed.
 */
#include "engine/Debug.h"

#include <algorithm>
#include <iostream>
#include <typeinfo>

#include "base/TypeName.h"

namespace Engine {

namespace {

struct LogState {
    std::mutex mutex;  // guards sinks and serialises writes
    std::vector<std::shared_ptr<ILogSink>> sinks{std::make_shared<StderrLogSink>()};
};

LogState& State() {
    // Built on first use, so code that logs during static initialisation already finds the list
    // and its mutex ready.
    static LogState state;
    return state;
}

}  // namespace

void Debug::Log(std::string_view message) {
    Write(LogType::Log, message);
}
void Debug::LogWarning(std::string_view message) {
    Write(LogType::Warning, message);
}
void Debug::LogError(std::string_view message) {
    Write(LogType::Error, message);
}
void Debug::LogException(const std::exception& exception) {
    Write(LogType::Exception, Describe(exception));
}
void Debug::LogException(std::exception_ptr exception) {
    Write(LogType::Exception, Describe(exception));
}
void Debug::LogUncaughtException(const std::exception& exception) {
    Write(LogType::Exception, Describe(exception), true);
}
void Debug::LogUncaughtException(std::exception_ptr exception) {
    Write(LogType::Exception, Describe(exception), true);
}
void Debug::LogUncaughtError(std::string_view message) {
    Write(LogType::Error, message, true);
}

std::string Debug::Describe(const std::exception& exception) {
    // typeid on a reference to a polymorphic object gives its actual type, so a derived exception
    // is named as itself and not as std::exception.
    return Vorn::Demangle(typeid(exception)) + ": " + exception.what();
}

std::string Debug::Describe(std::exception_ptr exception) {
    try {
        // Rethrowing is how the object behind the pointer is reached; the pointer must not be
        // null.
        std::rethrow_exception(exception);
    } catch (const std::exception& e) {
        return Describe(e);
    } catch (...) {
        // Reached when the thrown value does not derive from std::exception, such as an int.
        return "unknown exception";
    }
}

void Debug::AddSink(std::shared_ptr<ILogSink> sink) {
    std::lock_guard lock(State().mutex);
    State().sinks.push_back(std::move(sink));
}

void Debug::RemoveSink(const std::shared_ptr<ILogSink>& sink) {
    std::lock_guard lock(State().mutex);
    auto& sinks = State().sinks;
    // shared_ptr compares by address, so a pointer that owns nothing still matches the stored
    // entry.
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
}

void Debug::RemoveDefaultSink() {
    std::lock_guard lock(State().mutex);
    auto& sinks = State().sinks;
    std::erase_if(sinks, [](const auto& sink) {
        return dynamic_cast<StderrLogSink*>(sink.get()) != nullptr;
    });
}

void Debug::Write(LogType type, std::string_view message, bool uncaught) {
    LogRecord record{type, std::string(message), uncaught};
    // The mutex is not recursive: a sink must not log, or add or remove sinks, from inside its
    // Write.
    std::lock_guard lock(State().mutex);
    for (const auto& sink : State().sinks)
        sink->Write(record);
}

void StderrLogSink::Write(const LogRecord& record) {
    // Indexed by LogType, so the order here must follow the enum.
    static const char* prefixes[] = {"", "Warning: ", "Error: ", "Exception: "};
    std::cerr << prefixes[static_cast<int>(record.type)] << record.message << '\n';
}

std::shared_ptr<CaptureLogSink> CaptureLogSink::Install() {
    auto sink = std::make_shared<CaptureLogSink>();
    // The log holds a non-owning alias so that dropping the test's pointer
    // uninstalls the sink.
    Debug::AddSink(std::shared_ptr<ILogSink>(std::shared_ptr<ILogSink>{}, sink.get()));
    return sink;
}

CaptureLogSink::~CaptureLogSink() {
    // Takes the log's lock, so a Write in progress on this sink finishes before its members are
    // destroyed.
    Debug::RemoveSink(std::shared_ptr<ILogSink>(std::shared_ptr<ILogSink>{}, this));
}

void CaptureLogSink::Write(const LogRecord& record) {
    // The log's lock covers only writers; Records, Lines and Clear come without it, hence a mutex
    // of the sink's own.
    std::lock_guard lock(_mutex);
    _records.push_back(record);
}

std::vector<LogRecord> CaptureLogSink::Records() const {
    std::lock_guard lock(_mutex);
    return _records;
}

std::vector<std::string> CaptureLogSink::Lines(LogType type) const {
    std::lock_guard lock(_mutex);
    std::vector<std::string> lines;
    for (const auto& record : _records) {
        if (record.type == type)
            lines.push_back(record.message);
    }
    return lines;
}

void CaptureLogSink::Clear() {
    std::lock_guard lock(_mutex);
    _records.clear();
}

}  // namespace Engine
