#include "core/CallLog.h"

#include "engine/core/Stage.h"

void CallLog::record(std::string to, std::string op, nlohmann::json args) {
    // A bounded record of the latest calls: a long session drops the oldest tenth at a time.
    if (calls_.size() >= kMaxCalls) calls_.erase(calls_.begin(), calls_.begin() + kMaxCalls / 10);
    if (!args.is_array()) args = nlohmann::json::array({std::move(args)});
    calls_.push_back({engine::stage().frame(), std::move(to), std::move(op), std::move(args)});
}

std::size_t CallLog::count(const std::string& to, const std::string& op) const {
    std::size_t n = 0;
    for (const auto& c : calls_)
        if (c.to == to && c.op == op) ++n;
    return n;
}
