// Log.h - leveled log. Debug traces are kept in memory (for the state dump) and printed only
// when verbose output is on (--verbose).
#pragma once

#include <cstdarg>
#include <deque>
#include <functional>
#include <set>
#include <string>

#include "engine/core/Context.h"

namespace engine {

enum class LogLevel { Debug, Info, Warning, Error };

class Log {
public:
    // printf-style. Debug lines are recorded as traces; the others go to stderr.
    void write(LogLevel level, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
    void vwrite(LogLevel level, const char* fmt, va_list args);

    void setVerbose(bool on) { verbose_ = on; }
    bool verbose() const { return verbose_; }
    // Warnings are printed unless quiet (tests make them quiet and read warningCount / lastWarning).
    void setQuiet(bool on) { quiet_ = on; }

    // The debug trace lines, oldest first; at most kMaxTraces are kept.
    const std::deque<std::string>& traces() const { return traces_; }
    std::size_t warningCount() const { return warnings_; }
    const std::string& lastWarning() const { return lastWarning_; }
    void clear();

    // True the first time a key is seen by this log: for warnings said once per thing (a damaged
    // file) however often it is met.
    bool firstTime(const std::string& key) { return once_.insert(key).second; }

    // Called with every line (all levels); tests and the desktop console use it.
    void setSink(std::function<void(LogLevel, const std::string&)> sink) { sink_ = std::move(sink); }

    static constexpr std::size_t kMaxTraces = 2000;

private:
    bool verbose_ = false;
    bool quiet_ = false;
    std::deque<std::string> traces_;
    std::size_t warnings_ = 0;
    std::string lastWarning_;
    std::function<void(LogLevel, const std::string&)> sink_;
    std::set<std::string> once_;
};

}  // namespace engine

namespace engine {
// Writes to the current engine context's log; with no context, warnings and errors go to stderr.
void logLine(LogLevel level, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
}  // namespace engine

#define ENGINE_TRACE(...) ::engine::logLine(::engine::LogLevel::Debug, __VA_ARGS__)
#define ENGINE_INFO(...) ::engine::logLine(::engine::LogLevel::Info, __VA_ARGS__)
#define ENGINE_WARN(...) ::engine::logLine(::engine::LogLevel::Warning, __VA_ARGS__)
#define ENGINE_ERROR(...) ::engine::logLine(::engine::LogLevel::Error, __VA_ARGS__)
