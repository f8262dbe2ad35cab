/*
 * Turns the text of a replay script into a list of commands and stops at the first line it cannot
 * accept. parseReplayScript checks the text as a whole, then cuts each line's comment, skips what
 * is blank and hands the rest to a LineParser, which chooses by the first word and fills in one
 * ReplayCommand. A failed check writes the line number and message into the caller's error and
 * returns false straight up the call chain. Commands gather in a local script that reaches the
 * caller only once the last line has parsed.
 */
#include "app/runner/ReplayScript.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

#include "engine/core/DecimalText.h"

namespace {

// Returns "" for a string of blanks. '\n' is not in the set because getline has already taken it
// off, while '\r' is, so scripts with CRLF line ends parse the same.
std::string trim(const std::string& s) {
    const char* ws = " \t\r\f\v";
    std::size_t b = s.find_first_not_of(ws);
    if (b == std::string::npos) return "";
    std::size_t e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}

// Runs of blanks count as one separator, so no word is ever empty and a body with text in it
// yields at least one word.
std::vector<std::string> split(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Decimal notation only: [+-] digits [. digits] [e [+-] digits], with a digit before or after the
// point; never hex (0x10, 0x1p3), inf or nan.
bool parseNumber(const std::string& text, double& out) {
    return engine::parseDecimal(text, out, {.leadingPlus = true});
}

bool isTouchVerb(const std::string& word) {
    return word == "down" || word == "move" || word == "up" || word == "cancel";
}

// Holds the same characters as the sets in trim and commentStart; the three have to agree on what
// a blank is.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

// Where the comment of a line starts (npos: none). '#' starts a comment, except right after the
// touch word that begins a line when a word follows it at once: "down#2 10 20 # finger 2" is finger
// 2, "down # 10 20" is a down without points.
std::size_t commentStart(const std::string& raw) {
    const std::size_t hash = raw.find('#');
    // A '#' that ends the line, or has a blank or another '#' after it, cannot introduce a finger
    // number.
    if (hash == std::string::npos || hash + 1 >= raw.size() || isBlank(raw[hash + 1]) || raw[hash + 1] == '#')
        return hash;
    // The whole text before the '#' must be the touch word: "down #2 10 20" yields "down " with
    // its blank, which is no verb, so the comment starts there. A line that begins with '#' yields
    // an empty word and ends the same way.
    const std::size_t first = raw.find_first_not_of(" \t\r\f\v");
    if (!isTouchVerb(raw.substr(first, hash - first))) return hash;
    // The first '#' belongs to the command, so the comment starts at the next one: in "down#2 10
    // 20 # finger 2" that is index 13, not 4.
    return raw.find('#', hash + 1);
}

// Parses one line into one command. It lives for that line only and writes into the caller's error
// through the reference.
struct LineParser {
    int line;
    ReplayParseError& error;

    // Returns false so that a check can report and leave in one statement, as in "return
    // fail(...)".
    bool fail(std::string message) {
        error.line = line;
        error.message = std::move(message);
        return false;
    }

    // Reads the words from index `from` to the end as X Y pairs and appends them to `out`. `from`
    // must not exceed w.size(), or the unsigned subtraction wraps. After a failure `out` may hold
    // the pairs read so far, which does no harm because the caller drops the command.
    bool points(const std::vector<std::string>& w, std::size_t from, std::vector<engine::Vec2>& out) {
        std::size_t n = w.size() - from;
        if (n == 0 || n % 2 != 0) return fail("'" + w[0] + "' needs X Y pairs (got " + std::to_string(n) + " numbers)");
        if (n / 2 > kMaxTouchPoints)
            return fail("'" + w[0] + "' takes at most " + std::to_string(kMaxTouchPoints) + " points");
        // The even count checked above guarantees that w[i + 1] exists.
        for (std::size_t i = from; i < w.size(); i += 2) {
            double x, y;
            if (!parseNumber(w[i], x)) return notANumber(w[i]);
            if (!parseNumber(w[i + 1], y)) return notANumber(w[i + 1]);
            // The limit itself is allowed: 100000 passes and 100000.5 does not.
            if (std::fabs(x) > kMaxCoordinate || std::fabs(y) > kMaxCoordinate)
                return fail("points must lie within " + std::to_string(int(kMaxCoordinate)) + " units of the origin");
            // Points are floats: a coordinate beyond the float range would become infinite.
            for (std::size_t k : {i, i + 1})
                if (std::fabs(k == i ? x : y) > std::numeric_limits<float>::max())
                    return fail("'" + w[k] + "' is out of range for a point");
            out.push_back({static_cast<float>(x), static_cast<float>(y)});
        }
        return true;
    }

    bool notANumber(const std::string& word) {
        return fail("'" + word + "' is not a number (numbers are decimal: 12, 3.5, -4, 1e2)");
    }

    // down|move|up|cancel, with or without "#N" (`hash`: where the '#' is in the word, or npos).
    bool touch(const std::vector<std::string>& w, const std::string& verb, std::size_t hash, ReplayCommand& c) {
        // `verb` has already passed isTouchVerb, so whatever is not down, move or up must be
        // cancel.
        c.kind = ReplayCommand::Kind::Touch;
        c.phase = verb == "down"   ? engine::TouchPhase::Began
                  : verb == "move" ? engine::TouchPhase::Moved
                  : verb == "up"   ? engine::TouchPhase::Ended
                                   : engine::TouchPhase::Cancelled;
        // Ending needs no point: the fingers end where they are.
        const bool ends = c.phase == engine::TouchPhase::Ended || c.phase == engine::TouchPhase::Cancelled;
        // Without a mark c.finger keeps its -1, which means fingers 0, 1, ... in the order of the
        // points. A bare "up" or "cancel" leaves the points empty, while a bare "down" goes on to
        // points() and is refused there.
        if (hash == std::string::npos) {
            if (ends && w.size() == 1) return true;
            return points(w, 1, c.points);
        }
        // The mark must be exactly one digit: "up#3" gives finger 3, while "up#12" and "up#x"
        // fail. The range 0 to 9 comes from this one-character rule; kMaxFinger only supplies the
        // number in the message.
        const std::string mark = w[0].substr(hash + 1);
        if (mark.size() != 1 || !isDigit(mark[0]))
            return fail("'" + w[0] + "': fingers are numbered 0 to " + std::to_string(kMaxFinger));
        c.finger = mark[0] - '0';
        if (ends && w.size() == 1) return true;
        // A numbered finger takes one point, so the line is three words: the verb with its mark, X
        // and Y.
        if (w.size() != 3)
            return fail("'" + w[0] + "' takes one point: " + w[0] + " X Y" + (ends ? ", or none" : ""));
        return points(w, 1, c.points);
    }

    bool noArgs(const std::vector<std::string>& w) {
        if (w.size() != 1) return fail("'" + w[0] + "' takes no argument");
        return true;
    }

    // `body` must be trimmed and not empty, since w[0] is read unchecked. Some branches set c.kind
    // before they check their arguments; that is fine because a command is kept only when true is
    // returned.
    bool parse(const std::string& body, ReplayCommand& c) {
        std::vector<std::string> w = split(body);
        const std::string& op = w[0];
        c.line = line;
        using K = ReplayCommand::Kind;
        if (op == "wait") {
            if (w.size() != 2) return fail("'wait' needs one number of seconds");
            double s;
            if (!parseNumber(w[1], s)) return notANumber(w[1]);
            // Both ends are allowed: 0 and 86400 (24 * 3600) seconds pass, -1 and 86401 fail.
            if (s < 0) return fail("'wait' needs a duration of 0 seconds or more");
            if (s > kMaxWaitSeconds) return fail("'wait' is limited to " + std::to_string(int(kMaxWaitSeconds)) + " seconds");
            c.kind = K::Wait;
            c.seconds = s;
            return true;
        }
        // With no '#' the find gives npos and substr returns the whole word, so "down" and
        // "down#2" both yield the verb "down". Other words arrive without a mark: commentStart
        // cuts "tap#2 10 20" down to "tap", which is then refused for its missing point.
        const std::size_t hash = op.find('#');
        const std::string verb = op.substr(0, hash);
        if (isTouchVerb(verb)) return touch(w, verb, hash, c);
        if (op == "tap") {
            if (w.size() != 3) return fail("'tap' needs one point: tap X Y");
            c.kind = K::Tap;
            return points(w, 1, c.points);
        }
        if (op == "key") {
            // The word count is tested first, so w[1] is read only when it exists.
            if (w.size() != 2 || w[1] != "back") return fail("'key' knows only 'key back'");
            c.kind = K::BackKey;
            return true;
        }
        if (op == "background") {
            c.kind = K::Background;
            return noArgs(w);
        }
        if (op == "foreground") {
            c.kind = K::Foreground;
            return noArgs(w);
        }
        if (op == "host") {
            if (w.size() == 2 && w[1] == "share-done") { c.kind = K::ShareDone; return true; }
            if (w.size() == 2 && w[1] == "banner-on") { c.kind = K::BannerOn; return true; }
            if (w.size() == 2 && w[1] == "banner-off") { c.kind = K::BannerOff; return true; }
            // A bare "host ad" has two words and falls through to the general message below; three
            // words with an unknown answer get the one that quotes it.
            if (w.size() == 3 && w[1] == "ad") {
                c.kind = K::AdResult;
                if (w[2] == "shown") c.ad = AdResult::Shown;
                else if (w[2] == "none") c.ad = AdResult::None;
                else if (w[2] == "missing") c.ad = AdResult::Missing;
                else return fail("'host ad' takes shown, none or missing (got '" + w[2] + "')");
                return true;
            }
            return fail("'host' takes share-done, banner-on, banner-off or ad shown|none|missing");
        }
        if (op == "rating") {
            if (w.size() != 2) return fail("'rating' takes display, decline, rate or later");
            c.kind = K::Rating;
            if (w[1] == "display") c.rating = RatingAnswer::Display;
            else if (w[1] == "decline") c.rating = RatingAnswer::Decline;
            else if (w[1] == "rate") c.rating = RatingAnswer::Rate;
            else if (w[1] == "later") c.rating = RatingAnswer::Later;
            else return fail("'rating' takes display, decline, rate or later (got '" + w[1] + "')");
            return true;
        }
        if (op == "dump" || op == "screenshot") {
            // The file name is the rest of the line, so it may hold spaces.
            std::string file = trim(body.substr(op.size()));
            if (file.empty()) return fail("'" + op + "' needs a file name");
            c.kind = op == "dump" ? K::Dump : K::Screenshot;
            c.file = file;
            return true;
        }
        return fail("unknown command '" + op + "'");
    }
};

}  // namespace

std::string ReplayParseError::text() const { return "line " + std::to_string(line) + ": " + message; }

bool parseReplayScript(const std::string& text, ReplayScript& out, ReplayParseError& error) {
    if (text.size() > kMaxScriptBytes) {
        error.line = 0;
        error.message = "the script is larger than " + std::to_string(kMaxScriptBytes) + " bytes";
        return false;
    }
    // Searched in the whole text, so a NUL inside a comment is refused too. The line is one more
    // than the newlines before it: after "wait 1\nwait 2\n" it is 3.
    if (text.find('\0') != std::string::npos) {
        std::size_t at = text.find('\0');
        error.line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
        error.message = "a NUL byte is not allowed in a script";
        return false;
    }
    ReplayScript script;
    std::istringstream in(text);
    std::string raw;
    int line = 0;
    while (std::getline(in, raw)) {
        // Counted before blank and comment lines are skipped, so reported numbers match the script
        // as an editor shows it.
        ++line;
        std::size_t hash = commentStart(raw);
        std::string body = trim(hash == std::string::npos ? raw : raw.substr(0, hash));
        if (body.empty()) continue;
        ReplayCommand c;
        LineParser p{line, error};
        if (!p.parse(body, c)) return false;
        script.commands.push_back(std::move(c));
    }
    // Reached only when every line parsed; on any failure `out` keeps what it held before the
    // call.
    out = std::move(script);
    return true;
}
