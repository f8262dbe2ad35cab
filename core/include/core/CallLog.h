// CallLog.h - every call the game makes to the host activity, the plugins and the URL opener, in
// order, with the frame it was made in. The state dump and the tests read it. It keeps the latest
// kMaxCalls calls, so that a session of any length holds it in a few hundred kilobytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

struct OutsideCall {
    uint64_t frame;
    std::string to;        // "host", "ads", "rating", "analytics" or "url"
    std::string op;        // the host method name ("showApplovinFullAd") or the plugin operation's name
    nlohmann::json args;   // an array
};

class CallLog {
public:
    void record(std::string to, std::string op, nlohmann::json args = nlohmann::json::array());
    const std::vector<OutsideCall>& calls() const { return calls_; }
    // Calls to `to` named `op` (tests).
    std::size_t count(const std::string& to, const std::string& op) const;
    void clear() { calls_.clear(); }
    static constexpr std::size_t kMaxCalls = 2000;

private:
    std::vector<OutsideCall> calls_;
};

// The current game context's record.
CallLog& callLog();
