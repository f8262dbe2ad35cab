// libFuzzer target: the store file reader (Store::parse) on arbitrary bytes. An accepted file must
// survive a round trip: what it held, written again and read back, is the same.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "engine/core/Store.h"

namespace {

void require(bool ok) {
    if (!ok) __builtin_trap();
}

bool same(const engine::Store::Value& a, const engine::Store::Value& b) {
    if (a.index() != b.index()) return false;
    if (const float* fa = std::get_if<float>(&a)) {
        float fb = std::get<float>(b);
        if (std::isnan(*fa)) return std::isnan(fb);
        return std::memcmp(fa, &fb, sizeof fb) == 0;
    }
    return a == b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::map<std::string, engine::Store::Value> values;
    values["untouched"] = 1;
    if (!engine::Store::parse(text, values)) {
        require(values.size() == 1 && values.count("untouched") == 1);
        return 0;
    }
    require(text.size() <= engine::Store::kMaxFileSize);
    std::string again = engine::Store::serialize(values);
    std::map<std::string, engine::Store::Value> back;
    require(engine::Store::parse(again, back));
    require(back.size() == values.size());
    for (const auto& [key, value] : values) {
        auto it = back.find(key);
        require(it != back.end() && same(value, it->second));
    }
    // A file cut short anywhere is refused.
    if (!again.empty()) {
        std::map<std::string, engine::Store::Value> cut;
        require(!engine::Store::parse(again.substr(0, again.size() - 1 - size % again.size()), cut));
    }
    return 0;
}
