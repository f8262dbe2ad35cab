/*
 * Takes the first non-empty locale variable, gives an empty list when that names no language, and
 * otherwise puts the entries of LANGUAGE before it. The overload without arguments reads through
 * std::getenv.
 */
#include "DesktopLocale.h"

#include <algorithm>
#include <cstdlib>

#include "core/Language.h"

std::vector<std::string> localeLanguages(const std::function<const char*(const char*)>& getenv) {
    std::string locale;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = getenv(name);
        if (v && *v) {
            locale = v;
            break;
        }
    }
    if (language::normalise(locale).empty()) return {};
    std::vector<std::string> out;
    if (const char* list = getenv("LANGUAGE"); list && *list) {
        std::string rest = list;
        // Empty entries are skipped, so "de::en" gives "de" and "en"; std::min turns npos into the
        // end of the text for the last entry.
        for (std::size_t at = 0; at <= rest.size();) {
            const std::size_t end = std::min(rest.find(':', at), rest.size());
            if (end > at) out.push_back(rest.substr(at, end - at));
            at = end + 1;
        }
    }
    out.push_back(locale);
    return out;
}

std::vector<std::string> localeLanguages() {
    return localeLanguages([](const char* name) -> const char* { return std::getenv(name); });
}
