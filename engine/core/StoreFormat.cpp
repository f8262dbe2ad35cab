// StoreFormat.cpp - the store file's text format: serialize() and parse().
//
// Kept apart from Store.cpp so that the fuzz target can build it alone (no log, no stage, no disk).
//
//   veltroma-store 1
//   b 13 isMusicOn one 1          one line per key: type (b, i, f), key length, key, value
//   i 14 isReviewCancle 0
//   f 12 AdScaleRatio 0.914
//   end 3 1a2b3c4d                 entry count, CRC-32 (8 lower-case hex digits) of all bytes above
//
// The key is taken by its length, so it may hold spaces (or any byte). parse() accepts only a
// complete, well-formed file: the header, entries with valid values and no duplicate key, the end
// line with the right count and checksum, and nothing after it; at most kStoreMaxFileSize bytes.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>

#include "engine/core/Crc32.h"
#include "engine/core/DecimalText.h"
#include "engine/core/Store.h"

namespace engine {

namespace {

constexpr std::string_view kHeader = "veltroma-store 1\n";

// Reads a non-negative decimal without sign or leading zeros (except "0") up to `stop`.
bool readCount(std::string_view text, std::size_t& pos, char stop, std::size_t& out) {
    std::size_t start = pos;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
    std::size_t digits = pos - start;
    if (digits == 0 || digits > 6) return false;               // the file is at most 64 KiB
    if (digits > 1 && text[start] == '0') return false;
    if (pos >= text.size() || text[pos] != stop) return false;
    out = 0;
    for (std::size_t i = start; i < pos; ++i) out = out * 10 + static_cast<std::size_t>(text[i] - '0');
    ++pos;
    return true;
}

bool parseValue(char type, std::string_view v, Store::Value& out) {
    if (v.empty()) return false;
    const char* first = v.data();
    const char* last = v.data() + v.size();
    switch (type) {
    case 'b':
        if (v == "1") { out = true; return true; }
        if (v == "0") { out = false; return true; }
        return false;
    case 'i': {
        int n = 0;
        auto r = std::from_chars(first, last, n);
        if (r.ec != std::errc() || r.ptr != last) return false;
        out = n;
        return true;
    }
    case 'f': {
        float f = 0;
        if (!parseDecimal(v, f, {.infinityAndNan = true})) return false;
        out = f;
        return true;
    }
    default:
        return false;
    }
}

void appendValue(std::string& s, const Store::Value& v) {
    char buf[64];
    if (const bool* b = std::get_if<bool>(&v)) {
        s += *b ? '1' : '0';
    } else if (const int* i = std::get_if<int>(&v)) {
        auto r = std::to_chars(buf, buf + sizeof buf, *i);
        s.append(buf, r.ptr);
    } else {
        s += shortestDecimal(std::get<float>(v));   // reads back as the same float
    }
}

char typeChar(const Store::Value& v) {
    if (std::holds_alternative<bool>(v)) return 'b';
    if (std::holds_alternative<int>(v)) return 'i';
    return 'f';
}

}  // namespace

std::string Store::serialize(const std::map<std::string, Value>& values) {
    std::string s(kHeader);
    for (const auto& [key, value] : values) {
        s += typeChar(value);
        s += ' ';
        s += std::to_string(key.size());
        s += ' ';
        s += key;
        s += ' ';
        appendValue(s, value);
        s += '\n';
    }
    char crc[16];
    std::snprintf(crc, sizeof crc, "%08x", crc32(s));
    s += "end ";
    s += std::to_string(values.size());
    s += ' ';
    s += crc;
    s += '\n';
    return s;
}

bool Store::parse(const std::string& text, std::map<std::string, Value>& out) {
    if (text.size() > kMaxFileSize) return false;
    std::string_view t(text);
    if (t.substr(0, kHeader.size()) != kHeader) return false;
    std::map<std::string, Value> values;
    std::size_t pos = kHeader.size();
    while (true) {
        if (pos >= t.size()) return false;                         // no end line: truncated
        std::size_t lineStart = pos;
        if (t.substr(pos, 4) == "end ") {
            pos += 4;
            std::size_t count = 0;
            if (!readCount(t, pos, ' ', count)) return false;
            if (count != values.size()) return false;
            if (t.size() - pos != 9 || t.back() != '\n') return false;   // 8 hex digits, newline, end
            uint32_t crc = 0;
            for (std::size_t i = pos; i < pos + 8; ++i) {
                char c = t[i];
                uint32_t d;
                if (c >= '0' && c <= '9') d = static_cast<uint32_t>(c - '0');
                else if (c >= 'a' && c <= 'f') d = static_cast<uint32_t>(c - 'a' + 10);
                else return false;
                crc = crc << 4 | d;
            }
            if (crc != crc32(t.substr(0, lineStart))) return false;
            out = std::move(values);
            return true;
        }
        char type = t[pos];
        if (type != 'b' && type != 'i' && type != 'f') return false;
        if (pos + 1 >= t.size() || t[pos + 1] != ' ') return false;
        pos += 2;
        std::size_t keyLen = 0;
        if (!readCount(t, pos, ' ', keyLen)) return false;
        if (keyLen > t.size() - pos) return false;
        std::string key(t.substr(pos, keyLen));
        pos += keyLen;
        if (pos >= t.size() || t[pos] != ' ') return false;
        ++pos;
        std::size_t eol = t.find('\n', pos);
        if (eol == std::string_view::npos) return false;
        Value v;
        if (!parseValue(type, t.substr(pos, eol - pos), v)) return false;
        if (!values.emplace(std::move(key), v).second) return false;   // duplicate key
        pos = eol + 1;
    }
}

}  // namespace engine
