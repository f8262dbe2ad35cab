// The languages a desktop user reads, from the locale in the environment, read as gettext reads it.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/Language.h"
#include "host/desktop/DesktopLocale.h"

namespace {

const std::vector<std::string> kShipped = {"en", "de", "es", "fr"};

TEST(LocaleLanguages, LanguageListThenTheLocaleOfMessagesUnlessItIsC) {
    struct Case {
        std::map<std::string, std::string> env;
        std::vector<std::string> wanted;
    };
    const Case cases[] = {
        {{{"LANG", "de_AT.UTF-8"}}, {"de_AT.UTF-8"}},
        {{{"LANGUAGE", "fr_CA:fr::en"}, {"LANG", "de_DE.UTF-8"}}, {"fr_CA", "fr", "en", "de_DE.UTF-8"}},
        // LC_ALL over LC_MESSAGES over LANG; an empty one counts as unset.
        {{{"LC_ALL", "es_ES.UTF-8"}, {"LC_MESSAGES", "fr_FR"}, {"LANG", "de_DE"}}, {"es_ES.UTF-8"}},
        {{{"LC_ALL", ""}, {"LC_MESSAGES", "fr_FR"}, {"LANG", "de_DE"}}, {"fr_FR"}},
        // The C locale keeps the source words, whatever LANGUAGE says (as gettext does).
        {{{"LC_ALL", "C"}, {"LANGUAGE", "de"}, {"LANG", "de_DE.UTF-8"}}, {}},
        {{{"LANG", "C.UTF-8"}, {"LANGUAGE", "de"}}, {}},
        {{{"LANGUAGE", "de"}}, {}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        const auto get = [&c](const char* name) -> const char* {
            const auto it = c.env.find(name);
            return it == c.env.end() ? nullptr : it->second.c_str();
        };
        std::string env;
        for (const auto& [k, v] : c.env) env += k + "=" + v + " ";
        EXPECT_EQ(localeLanguages(get), c.wanted) << env;
    }
    // The way the desktop chooses: LANGUAGE that names nothing the game has ends at the locale.
    const std::map<std::string, std::string> env = {{"LANGUAGE", "it:nl"}, {"LANG", "es_ES.UTF-8"}};
    EXPECT_EQ(language::chooseLanguage(localeLanguages([&env](const char* n) -> const char* {
                                           const auto it = env.find(n);
                                           return it == env.end() ? nullptr : it->second.c_str();
                                       }),
                                       kShipped),
              "es");
}

}  // namespace
