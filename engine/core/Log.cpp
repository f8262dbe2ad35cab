// Log.cpp - leveled log with an in-memory trace buffer.
#include "engine/core/Log.h"

#include <cstdio>
#include <vector>

#include "engine/core/Context.h"

namespace engine {

// Formats a message once and passes it on by level: to the in-memory traces or warning record, to
// stderr, and to the sink if one is set. Messages go through the current Context's log; with no
// Context, warnings and errors still reach stderr, while debug and info are dropped.
void logLine(LogLevel level, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    if (Context::exists()) {
        Context::current().log().vwrite(level, fmt, args);
    } else if (level == LogLevel::Warning || level == LogLevel::Error) {
        std::fprintf(stderr, level == LogLevel::Error ? "[error] " : "[warning] ");
        std::vfprintf(stderr, fmt, args);
        std::fputc('\n', stderr);
    }
    va_end(args);
}

void Log::write(LogLevel level, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    vwrite(level, fmt, args);
    va_end(args);
}

void Log::vwrite(LogLevel level, const char* fmt, va_list args) {
    char small[512];
    va_list copy;
    // A va_list cannot be read twice, so the first pass uses a copy and leaves args for the
    // second.
    va_copy(copy, args);
    int n = std::vsnprintf(small, sizeof small, fmt, copy);
    va_end(copy);
    if (n < 0) return;
    std::string line;
    // n leaves out the terminating zero: 511 characters still fit in small, 512 need the heap
    // buffer.
    if (static_cast<std::size_t>(n) < sizeof small) {
        line.assign(small, static_cast<std::size_t>(n));
    } else {
        std::vector<char> big(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(big.data(), big.size(), fmt, args);
        line.assign(big.data(), static_cast<std::size_t>(n));
    }

    const char* tag = "";
    bool print = false;
    switch (level) {
        case LogLevel::Debug:
            traces_.push_back(line);
            while (traces_.size() > kMaxTraces) traces_.pop_front();
            tag = "debug";
            print = verbose_;
            break;
        case LogLevel::Info:
            tag = "info";
            print = verbose_;
            break;
        case LogLevel::Warning:
            ++warnings_;
            lastWarning_ = line;
            tag = "warning";
            print = !quiet_;
            break;
        case LogLevel::Error:
            tag = "error";
            print = !quiet_;
            break;
    }
    if (print) std::fprintf(stderr, "[%s] %s\n", tag, line.c_str());
    // The sink gets every level, even when verbose_ or quiet_ keeps the line off stderr.
    if (sink_) sink_(level, line);
}

// Resets what was recorded; the verbose and quiet switches and the sink stay.
void Log::clear() {
    traces_.clear();
    warnings_ = 0;
    lastWarning_.clear();
}

}  // namespace engine
