/*
 * Picks which shipped language to use for a list of wanted locale names, and where that language's
 * files lie. Both sides are compared in one normalised form, and a wanted name loses its trailing
 * parts until something matches. kSource is the language of last resort, heads each parsed list
 * and has its files outside the "lang/" folder.
 */
#include "core/Language.h"

#include <algorithm>
#include <cctype>

namespace language {

// Example: "pt_BR.UTF-8" is cut to "pt_BR" and becomes "pt-br".
std::string normalise(std::string_view name) {
    // A locale name's codeset and modifier say nothing about the language of words.
    const std::size_t cut = name.find_first_of(".@");
    if (cut != std::string_view::npos) name = name.substr(0, cut);
    std::string out;
    out.reserve(name.size());
    for (char c : name) {
        if (c == '_') c = '-';
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    while (!out.empty() && out.back() == '-') out.pop_back();
    while (!out.empty() && out.front() == '-') out.erase(out.begin());
    // These names stand for no particular language; the empty result makes chooseLanguage() go on
    // to the next wanted name.
    if (out == "c" || out == "posix" || out == "*") return "";
    return out;
}

std::string chooseLanguage(const std::vector<std::string>& wanted, const std::vector<std::string>& shipped) {
    std::vector<std::string> have;
    have.reserve(shipped.size());
    for (const std::string& s : shipped) have.push_back(normalise(s));
    for (const std::string& w : wanted) {
        std::string tag = normalise(w);
        while (!tag.empty()) {
            const auto hit = std::find(have.begin(), have.end(), tag);
            // have runs parallel to shipped, so the index gives back the shipped spelling, not the
            // normalised one.
            if (hit != have.end()) return shipped[static_cast<std::size_t>(hit - have.begin())];
            const std::size_t dash = tag.rfind('-');
            // "zh-hant-tw" is tried whole, then as "zh-hant", then as "zh". This finishes before
            // the next wanted name is looked at, so a broad match for an earlier name beats an
            // exact one for a later.
            tag.resize(dash == std::string::npos ? 0 : dash);
        }
    }
    return kSource;
}

std::vector<std::string> parseList(std::string_view text) {
    std::vector<std::string> out{kSource};
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.remove_suffix(1);
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.front()))) line.remove_prefix(1);
        if (line.empty() || line.front() == '#') continue;
        // Duplicates are compared as written, so "fr" and "FR" both stay.
        if (std::find(out.begin(), out.end(), line) == out.end()) out.emplace_back(line);
    }
    return out;
}

std::string localisedFile(const std::string& code, const std::string& file) {
    if (code.empty() || code == kSource) return file;
    return "lang/" + code + "/" + file;
}

}  // namespace language
