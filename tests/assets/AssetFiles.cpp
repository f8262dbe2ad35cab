// AssetFiles.cpp - see AssetFiles.h.
#include "assets/AssetFiles.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace assets_test {

// Loads the files of an asset build as byte strings and turns them into plain values the tests can
// compare. A manifest goes from readManifest through readFile to parseManifest, which splits and
// checks it line by line. pngSize, mp3Info, parsePlist and scanSource do no file access: they take
// content that is already loaded. Bad input comes back as a value, either nullopt or an entry in
// Manifest::errors, so a caller must test the result before using it. No call leaves state behind
// for the next one.
const Entry* Manifest::find(const std::string& name) const {
    // The pointer leads into entries, so it holds only while the Manifest lives and its vector is
    // not changed.
    for (const Entry& e : entries)
        if (e.name == name) return &e;
    return nullptr;
}

std::optional<std::string> readFile(const std::filesystem::path& file) {
    // Binary mode keeps the bytes as they are on disk, which the PNG and MP3 offsets depend on.
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    // An empty file inserts nothing and sets the fail bit of s, but str() still gives an empty
    // string, so empty and unreadable stay distinct.
    s << in.rdbuf();
    return s.str();
}

// Gives one field more than there are tabs and keeps empty fields: "a", tab, tab, "b" makes three.
// The caller's count of fields relies on that.
static std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> out;
    std::string::size_type start = 0;
    for (;;) {
        auto tab = line.find('\t', start);
        out.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    return out;
}

static bool positiveInt(const std::string& s, int& v) {
    // At most five digits, so the largest value is 99999 and atoi cannot overflow. Signs, spaces
    // and points fail the digit test below.
    if (s.empty() || s.size() > 5) return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    v = std::atoi(s.c_str());
    return v > 0;
}

Manifest parseManifest(const std::string& text) {
    Manifest m;
    std::istringstream in(text);
    std::string line;
    int n = 0;
    std::set<std::string> seen;
    while (std::getline(in, line)) {
        // Counted before blank and comment lines are skipped, so the number in an error matches
        // the line in the file.
        ++n;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        auto f = splitTabs(line);
        std::string where = "line " + std::to_string(n) + ": ";
        if (f.size() != 4) {
            m.errors.push_back(where + "expected 4 tab-separated fields");
            // A bad line is reported and dropped, and reading goes on, so one run lists the errors
            // of the whole manifest.
            continue;
        }
        Entry e{f[0], f[1], 0, 0};
        if (e.kind == "image") {
            if (!positiveInt(f[2], e.width) || !positiveInt(f[3], e.height)) {
                m.errors.push_back(where + "image size must be two positive numbers");
                continue;
            }
        } else if (e.kind == "plist" || e.kind == "sound") {
            if (f[2] != "-" || f[3] != "-") {
                m.errors.push_back(where + "plists and sounds have \"-\" for their size");
                continue;
            }
        } else {
            m.errors.push_back(where + "unknown kind \"" + e.kind + "\"");
            continue;
        }
        if (e.name.empty() || e.name.find('/') != std::string::npos) {
            m.errors.push_back(where + "a plain file name is expected");
            continue;
        }
        // Comes after the other checks, so a line rejected for its size or kind does not reserve
        // its name. The first valid entry wins over later ones.
        if (!seen.insert(e.name).second) {
            m.errors.push_back(where + e.name + " is listed twice");
            continue;
        }
        m.entries.push_back(e);
    }
    return m;
}

Manifest readManifest(const std::filesystem::path& file) {
    auto text = readFile(file);
    if (!text) {
        Manifest m;
        // An unreadable file looks like a malformed one, so checking errors covers both.
        m.errors.push_back("cannot read " + file.string());
        return m;
    }
    return parseManifest(*text);
}

std::optional<std::pair<int, int>> pngSize(const std::string& b) {
    static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // 33 bytes are the 8-byte signature and a full IHDR chunk: 4 of length, 4 of type, 13 of data
    // and 4 of checksum. This also keeps the fixed offsets below in range.
    if (b.size() < 33) return std::nullopt;
    for (int i = 0; i < 8; ++i)
        if (static_cast<unsigned char>(b[i]) != sig[i]) return std::nullopt;
    if (b.compare(12, 4, "IHDR") != 0) return std::nullopt;
    // Big-endian read. The casts through uint8_t stop a negative char from spreading its sign bits
    // over the other bytes.
    auto be32 = [&](size_t p) {
        return (uint32_t(uint8_t(b[p])) << 24) | (uint32_t(uint8_t(b[p + 1])) << 16) |
               (uint32_t(uint8_t(b[p + 2])) << 8) | uint32_t(uint8_t(b[p + 3]));
    };
    uint32_t w = be32(16), h = be32(20);
    // The upper limit also ensures that the conversion to int below keeps the value.
    if (w == 0 || h == 0 || w > 16384 || h > 16384) return std::nullopt;
    return std::make_pair(int(w), int(h));
}

std::optional<Mp3Info> mp3Info(const std::string& b) {
    size_t pos = 0;
    if (b.size() >= 10 && b.compare(0, 3, "ID3") == 0) {
        // ID3v2: a 10-byte header with a syncsafe size
        size_t size = (size_t(uint8_t(b[6]) & 0x7f) << 21) | (size_t(uint8_t(b[7]) & 0x7f) << 14) |
                      (size_t(uint8_t(b[8]) & 0x7f) << 7) | size_t(uint8_t(b[9]) & 0x7f);
        // Bit 0x10 of the flags announces a 10-byte footer that the tag's size leaves out. A size
        // beyond the data puts pos past end, the walk does not start, and the result is nullopt.
        pos = 10 + size + ((uint8_t(b[5]) & 0x10) ? 10 : 0);
    }
    size_t end = b.size();
    // The ID3v1 tag is a fixed 128 bytes at the very end, so it is cut off before the walk.
    if (end >= 128 && b.compare(end - 128, 3, "TAG") == 0) end -= 128;
    static const int kBitrateV1[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    static const int kBitrateV2[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
    static const int kRate[3] = {44100, 48000, 32000};
    Mp3Info info;
    while (pos + 4 <= end) {
        const uint8_t h0 = uint8_t(b[pos]), h1 = uint8_t(b[pos + 1]), h2 = uint8_t(b[pos + 2]);
        if (h0 != 0xff || (h1 & 0xe0) != 0xe0) return std::nullopt;    // frame sync lost
        const int version = (h1 >> 3) & 3;                                // 3 = MPEG1, 2 = MPEG2, 0 = MPEG2.5
        const int layer = (h1 >> 1) & 3;                                  // 1 = layer III
        const int brIndex = h2 >> 4, srIndex = (h2 >> 2) & 3, padding = (h2 >> 1) & 1;
        // Refuses the reserved version and sample rate, other layers, and bit rate indexes 0 (free
        // format) and 15 (invalid), for which no frame length can be worked out.
        if (version == 1 || layer != 1 || brIndex == 0 || brIndex == 15 || srIndex == 3) return std::nullopt;
        int rate = kRate[srIndex];
        if (version == 2) rate /= 2;
        if (version == 0) rate /= 4;
        const int kbps = version == 3 ? kBitrateV1[brIndex] : kBitrateV2[brIndex];
        const int samples = version == 3 ? 1152 : 576;
        // Samples / 8 times the bit rate gives bytes. MPEG1 at 128 kbps and 44100 Hz: 144 * 128000
        // / 44100 = 417 after rounding down, or 418 with padding. The division must stay in
        // integers, as the next header is expected exactly there.
        const size_t len = size_t(samples / 8 * kbps * 1000 / rate + padding);
        // sampleRate is 0 until the first frame sets it. After that a change of rate counts as
        // damage.
        if (info.sampleRate && info.sampleRate != rate) return std::nullopt;
        info.sampleRate = rate;
        info.frames += 1;
        info.seconds += double(samples) / rate;
        pos += len;
    }
    if (info.frames == 0 || pos != end) return std::nullopt;   // a truncated last frame counts as broken
    return info;
}

// ---- property lists -----------------------------------------------------------------------------------

namespace {

// A cursor over text it does not own: the string must outlive it. p never passes s.size(), which
// compare needs, since it throws for a start beyond the end.
struct Xml {
    const std::string& s;
    size_t p = 0;

    void skipSpace() {
        for (;;) {
            while (p < s.size() && std::isspace(static_cast<unsigned char>(s[p]))) ++p;
            // Loops because a comment may be followed by more space or another comment. An
            // unclosed one swallows the rest of the text.
            if (s.compare(p, 4, "<!--") == 0) {
                auto e = s.find("-->", p);
                p = e == std::string::npos ? s.size() : e + 3;
                continue;
            }
            return;
        }
    }
    // On a mismatch p has moved over space and comments only, so the caller can try another token
    // from the same place.
    bool take(const std::string& t) {
        skipSpace();
        if (s.compare(p, t.size(), t) != 0) return false;
        p += t.size();
        return true;
    }
    // <tag>text</tag>: returns the tag and the text
    bool element(std::string& tag, std::string& text) {
        skipSpace();
        if (p >= s.size() || s[p] != '<' || s.compare(p, 2, "</") == 0) return false;
        auto close = s.find('>', p);
        if (close == std::string::npos) return false;
        tag = s.substr(p + 1, close - p - 1);
        // Turns away attributes and self-closing tags: <string/> is not accepted as an empty
        // string.
        if (tag.empty() || tag.find_first_of(" /") != std::string::npos) return false;
        auto endTag = "</" + tag + ">";
        auto e = s.find(endTag, close + 1);
        if (e == std::string::npos) return false;
        text = s.substr(close + 1, e - close - 1);
        // Nested markup is refused, so an element holds text alone. That text is returned raw,
        // with entities left undecoded.
        if (text.find('<') != std::string::npos) return false;
        p = e + endTag.size();
        return true;
    }
};

bool parseNumber(const std::string& t, double& v, bool integer) {
    const char* b = t.c_str();
    char* e = nullptr;
    v = std::strtod(b, &e);
    // Nothing was converted, as for an empty or non-numeric text.
    if (e == b) return false;
    while (*e && std::isspace(static_cast<unsigned char>(*e))) ++e;
    if (*e) return false;
    // strtod has already taken "1.5" or "1e3" whole, so an integer is told apart by its spelling.
    if (integer && t.find_first_of(".eE") != std::string::npos) return false;
    return true;
}

}  // namespace

std::optional<Plist> parsePlist(const std::string& text, std::string* error) {
    Xml x{text};
    auto fail = [&](const std::string& why) -> std::optional<Plist> {
        // The offset is where the cursor stopped, which is after the last element that was
        // accepted.
        if (error) *error = why + " (at byte " + std::to_string(x.p) + ")";
        return std::nullopt;
    };
    x.skipSpace();
    if (x.take("<?xml")) {
        auto e = text.find("?>", x.p);
        if (e == std::string::npos) return fail("unterminated XML declaration");
        x.p = e + 2;
    }
    if (!x.take("<plist version=\"1.0\">")) return fail("expected <plist version=\"1.0\">");
    if (!x.take("<dict>")) return fail("expected <dict>");
    Plist out;
    for (;;) {
        if (x.take("</dict>")) break;
        std::string tag, key, vtag, value;
        if (!x.element(tag, key) || tag != "key") return fail("expected <key>");
        // Both maps are searched, so a key cannot appear once as a number and again as a string.
        if (out.numbers.count(key) || out.strings.count(key)) return fail("key " + key + " given twice");
        if (!x.element(vtag, value)) return fail("expected a value for " + key);
        double v = 0;
        if (vtag == "real" || vtag == "integer") {
            if (!parseNumber(value, v, vtag == "integer")) return fail("bad number for " + key);
            out.numbers[key] = v;
        } else if (vtag == "string") {
            out.strings[key] = value;
        } else {
            return fail("unexpected <" + vtag + "> for " + key);
        }
    }
    if (!x.take("</plist>")) return fail("expected </plist>");
    x.skipSpace();
    if (x.p != text.size()) return fail("text after </plist>");
    return out;
}

// ---- source scan --------------------------------------------------------------------------------------

namespace {

bool assetName(const std::string& s) {
    for (const char* ext : {".png", ".plist", ".mp3"}) {
        std::string e = ext;
        // Strictly longer than the extension, so a bare ".png" is left to justExtension.
        if (s.size() > e.size() && s.compare(s.size() - e.size(), e.size(), e) == 0) return true;
    }
    return false;
}

bool justExtension(const std::string& s) { return s == ".png" || s == ".plist" || s == ".mp3"; }

}  // namespace

// Works in two passes: the first collects string literals with their positions, the second picks
// the names and joins. Positions are needed because a join is recognised by the source text
// between two neighbouring literals.
std::vector<SourceName> scanSource(const std::string& t, const std::string& file) {
    struct Lit {
        std::string value;
        size_t begin, end;   // the literal's quotes in t
        int line;
    };
    std::vector<Lit> lits;
    int line = 1;
    for (size_t i = 0; i < t.size(); ++i) {
        char c = t[i];
        if (c == '\n') {
            ++line;
        } else if (c == '/' && i + 1 < t.size() && t[i + 1] == '/') {
            while (i < t.size() && t[i] != '\n') ++i;
            // Steps back so that the loop meets the newline itself and counts the line.
            --i;
        } else if (c == '/' && i + 1 < t.size() && t[i + 1] == '*') {
            auto e = t.find("*/", i + 2);
            for (size_t k = i; k < (e == std::string::npos ? t.size() : e); ++k)
                if (t[k] == '\n') ++line;
            // Lands on the closing slash, and the loop's own step moves past it.
            i = e == std::string::npos ? t.size() : e + 1;
        } else if (c == '\'') {
            ++i;
            while (i < t.size() && t[i] != '\'') i += (t[i] == '\\') ? 2 : 1;
        } else if (c == '"') {
            const bool raw = i > 0 && t[i - 1] == 'R';
            Lit lit{"", i, i, line};
            if (raw) {
                auto paren = t.find('(', i);
                // A raw literal ends at its own delimiter, so quotes and backslashes inside it are
                // plain text.
                std::string delim = ")" + t.substr(i + 1, paren - i - 1) + "\"";
                auto e = t.find(delim, paren);
                lit.value = t.substr(paren + 1, e - paren - 1);
                i = e + delim.size() - 1;
            } else {
                ++i;
                while (i < t.size() && t[i] != '"' && t[i] != '\n') {
                    if (t[i] == '\\' && i + 1 < t.size()) {
                        // Drops the backslash and keeps the next character as it stands, so an
                        // escaped quote does not end the literal.
                        lit.value += t[i + 1];
                        i += 2;
                    } else {
                        lit.value += t[i++];
                    }
                }
            }
            lit.end = i;
            lits.push_back(lit);
        }
    }
    std::vector<SourceName> out;
    // The argument may not contain parentheses: to_string(n) matches, to_string(f(n)) does not.
    static const std::regex joined(R"(^\s*\+\s*std::to_string\s*\([^()]*\)\s*\+\s*$)");
    for (size_t k = 0; k < lits.size(); ++k) {
        const Lit& l = lits[k];
        std::string where = file + ":" + std::to_string(l.line);
        if (justExtension(l.value)) {
            if (k > 0) {
                const Lit& prev = lits[k - 1];
                std::string between = t.substr(prev.end + 1, l.begin - prev.end - 1);
                // "PL_finger_" + std::to_string(n) + ".png" gives "PL_finger_%d.png". A bare
                // extension without such a join gives no name.
                if (std::regex_match(between, joined)) out.push_back({prev.value + "%d" + l.value, where});
            }
            continue;
        }
        if (!assetName(l.value)) continue;
        auto slash = l.value.find_last_of('/');
        // Only the file name is kept, as the manifest has no folders: "a/b.png" becomes "b.png".
        out.push_back({slash == std::string::npos ? l.value : l.value.substr(slash + 1), where});
    }
    return out;
}

}  // namespace assets_test
