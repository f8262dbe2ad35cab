// ParticleConfig.cpp - reads an emitter definition (an XML property list) into a ParticleConfig.
//
// Kept apart from ParticleSystem.cpp so that the fuzz target can build it with nothing but the
// header-only XML parser (rapidxml, the same on every platform). The reader looks only at the
// top-level <dict> of the <plist>; values may be <real>, <integer>, <string> (holding a number or a
// file name), <true/> or <false/>; other elements and unknown keys are skipped.
#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>

// The parser reports malformed XML through parse_error_handler (below) instead of an exception, so
// the reader works the same where exceptions are off.
#define RAPIDXML_NO_EXCEPTIONS
#include <rapidxml/rapidxml.hpp>

#include "engine/core/DecimalText.h"
#include "engine/widgets/ParticleSystem.h"

namespace {

// The parse under way on this thread: malformed XML jumps back out of the parser to it. The parser's
// own frames hold nothing that needs destroying (its nodes live in the document's pool).
thread_local std::jmp_buf* parseExit = nullptr;

}  // namespace

namespace rapidxml {

void parse_error_handler(const char* /*what*/, void* /*where*/) {
    if (parseExit) std::longjmp(*parseExit, 1);
    std::abort();   // only ever called from inside parseXml
}

}  // namespace rapidxml

namespace engine {

namespace {

struct PlistValue {
    bool isNumber = false;
    double number = 0;
    std::string text;
};

std::string_view trim(std::string_view s) {
    while (!s.empty() && std::strchr(" \t\r\n", s.front())) s.remove_prefix(1);
    while (!s.empty() && std::strchr(" \t\r\n", s.back())) s.remove_suffix(1);
    return s;
}

bool toNumber(std::string_view s, double& out) { return parseDecimal(trim(s), out, {.leadingPlus = true}); }

using XmlNode = rapidxml::xml_node<char>;

// The text of an element: its first text or CDATA child's ("" when it has none).
const char* childValue(const XmlNode* n) {
    for (const XmlNode* c = n->first_node(); c; c = c->next_sibling())
        if (c->type() == rapidxml::node_data || c->type() == rapidxml::node_cdata) return c->value();
    return "";
}

// The definitions are a few hundred tags; a file with far more is not one, and its nesting must not
// take the parser, which descends into each element, deeper than the stack allows.
constexpr std::size_t kMaxTags = 4096;

// Parses `xml` into `doc` (which keeps pointers into `buffer`); false when it is not well-formed.
bool parseXml(rapidxml::xml_document<char>& doc, std::string& buffer) {
    std::jmp_buf exit;
    parseExit = &exit;
    if (setjmp(exit) != 0) {
        parseExit = nullptr;
        return false;
    }
    doc.parse<rapidxml::parse_default | rapidxml::parse_validate_closing_tags>(buffer.data());
    parseExit = nullptr;
    return true;
}

// The top-level dictionary's entries. False when a value is present but not readable.
bool readDict(const XmlNode* dict, std::map<std::string, PlistValue>& out) {
    for (const XmlNode* n = dict->first_node(); n; n = n->next_sibling()) {
        if (n->type() != rapidxml::node_element || std::strcmp(n->name(), "key") != 0) continue;
        std::string key = std::string(trim(childValue(n)));
        const XmlNode* v = n->next_sibling();
        while (v && v->type() != rapidxml::node_element) v = v->next_sibling();
        if (!v) break;
        if (std::strcmp(v->name(), "key") == 0) continue;   // a key without a value
        n = v;   // the loop goes on after the value
        std::string_view type = v->name();
        PlistValue pv;
        if (type == "real" || type == "integer") {
            if (!toNumber(childValue(v), pv.number)) return false;
            pv.isNumber = true;
        } else if (type == "string") {
            pv.text = childValue(v);
            pv.isNumber = toNumber(pv.text, pv.number);
        } else if (type == "true" || type == "false") {
            pv.isNumber = true;
            pv.number = type == "true" ? 1 : 0;
        } else {
            continue;   // <data>, <array>, <dict>, <date>: not used
        }
        out[key] = std::move(pv);
    }
    return true;
}

class Reader {
public:
    explicit Reader(const std::map<std::string, PlistValue>& m) : m_(m) {}
    bool ok() const { return ok_; }
    bool has(const char* key) const {
        auto it = m_.find(key);
        return it != m_.end() && it->second.isNumber;
    }
    // A number that fits in a float, or `fallback` when the key is missing.
    float num(const char* key, float fallback) {
        auto it = m_.find(key);
        if (it == m_.end()) return fallback;
        if (!it->second.isNumber) { ok_ = false; return fallback; }
        double d = it->second.number;
        if (!std::isfinite(d) || std::fabs(d) > 1e30) { ok_ = false; return fallback; }
        return static_cast<float>(d);
    }
    int integer(const char* key, int fallback, int lo, int hi) {
        float f = num(key, static_cast<float>(fallback));
        if (f < static_cast<float>(lo)) return lo;
        if (f > static_cast<float>(hi)) return hi;
        return static_cast<int>(f);
    }
    std::string text(const char* key) const {
        auto it = m_.find(key);
        return it == m_.end() ? std::string() : std::string(trim(it->second.text));
    }

private:
    const std::map<std::string, PlistValue>& m_;
    bool ok_ = true;
};

}  // namespace

bool ParticleConfig::parse(const std::string& xml, ParticleConfig& out) {
    if (xml.empty() || xml.size() > kMaxFileSize) return false;
    if (std::count(xml.begin(), xml.end(), '<') > static_cast<std::ptrdiff_t>(kMaxTags)) return false;
    std::string buffer = xml;   // the parser works in place: names and values end up in it
    auto doc = std::make_unique<rapidxml::xml_document<char>>();   // its first memory pool is large
    if (!parseXml(*doc, buffer)) return false;
    const XmlNode* root = doc->first_node();
    const XmlNode* dict = nullptr;
    if (root && std::strcmp(root->name(), "plist") == 0) dict = root->first_node("dict");
    else if (root && std::strcmp(root->name(), "dict") == 0) dict = root;
    if (!dict) return false;

    std::map<std::string, PlistValue> entries;
    if (!readDict(dict, entries)) return false;
    Reader r(entries);
    if (!r.has("maxParticles")) return false;

    ParticleConfig c;
    c.maxParticles = r.integer("maxParticles", 0, 0, kMaxParticlesCap);
    c.duration = r.num("duration", -1);
    if (c.duration < 0) c.duration = -1;
    c.life = std::fmax(0.0f, r.num("particleLifespan", c.life));
    c.lifeVar = r.num("particleLifespanVariance", 0);
    // Without a rate of its own, an emitter keeps its maximum alive: max / life per second.
    float defaultRate = c.life > 0 ? static_cast<float>(c.maxParticles) / c.life : 0.0f;
    c.emissionRate = std::fmax(0.0f, r.num("emissionRate", defaultRate));
    c.startSize = r.num("startParticleSize", c.startSize);
    c.startSizeVar = r.num("startParticleSizeVariance", 0);
    c.endSize = r.num("finishParticleSize", c.endSize);
    c.endSizeVar = r.num("finishParticleSizeVariance", 0);
    static const char* const kChannels[4] = {"Red", "Green", "Blue", "Alpha"};
    for (int i = 0; i < 4; ++i) {
        std::string ch = kChannels[i];
        c.startColor[i] = r.num(("startColor" + ch).c_str(), c.startColor[i]);
        c.startColorVar[i] = r.num(("startColorVariance" + ch).c_str(), 0);
        c.endColor[i] = r.num(("finishColor" + ch).c_str(), c.endColor[i]);
        c.endColorVar[i] = r.num(("finishColorVariance" + ch).c_str(), 0);
    }
    c.speed = r.num("speed", 0);
    c.speedVar = r.num("speedVariance", 0);
    c.angle = r.num("angle", c.angle);
    c.angleVar = r.num("angleVariance", 0);
    c.gravity = {r.num("gravityx", 0), r.num("gravityy", 0)};
    c.radialAccel = r.num("radialAcceleration", 0);
    c.radialAccelVar = r.num("radialAccelVariance", 0);
    c.tangentialAccel = r.num("tangentialAcceleration", 0);
    c.tangentialAccelVar = r.num("tangentialAccelVariance", 0);
    c.positionVar = {r.num("sourcePositionVariancex", 0), r.num("sourcePositionVariancey", 0)};
    c.startSpin = r.num("rotationStart", 0);
    c.startSpinVar = r.num("rotationStartVariance", 0);
    c.endSpin = r.num("rotationEnd", 0);
    c.endSpinVar = r.num("rotationEndVariance", 0);
    c.blendSource = r.integer("blendFuncSource", c.blendSource, 0, 0xFFFF);
    c.blendDest = r.integer("blendFuncDestination", c.blendDest, 0, 0xFFFF);
    c.texture = r.text("textureFileName");
    if (!r.ok()) return false;
    out = std::move(c);
    return true;
}

}  // namespace engine
