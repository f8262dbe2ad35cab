// The choice of the grown-ups' language: from a list of wanted languages (a desktop's locale, a
// browser's language list) and the languages the game has, and the desktop's locale read as gettext
// reads it.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/Language.h"
#include "host/desktop/DesktopLocale.h"

namespace {

const std::vector<std::string> kShipped = {"en", "de", "es", "fr"};

TEST(ChooseLanguage, FirstWantedLanguageTheGameHasElseEnglish) {
    struct Case {
        std::vector<std::string> wanted;
        std::vector<std::string> shipped;
        std::string chosen;
    };
    const Case cases[] = {
        {{"de_AT.UTF-8"}, kShipped, "de"},                     // a locale name: region and codeset go
        {{"fr-CA"}, kShipped, "fr"},                           // a browser's tag
        {{"ES"}, kShipped, "es"},                              // any case
        {{"it-IT", "it", "es-419", "en-US"}, kShipped, "es"},  // the first the game has, not the first
        {{"en_GB", "de"}, kShipped, "en"},                     // English wanted first is English
        {{"de_DE@euro"}, kShipped, "de"},                      // a modifier
        {{"zh-Hant-TW"}, {"en", "zh", "zh-Hant"}, "zh-Hant"},  // the longest match, part by part
        {{"pt-br"}, {"en", "pt", "pt_BR"}, "pt_BR"},           // as the shipped list writes it
        {{"pt_PT"}, {"en", "pt_BR"}, "en"},                    // a region is never guessed
        {{"C", "POSIX", "*", "", "C.UTF-8"}, kShipped, "en"},  // none of these names a language
        {{}, kShipped, "en"},
        {{"de"}, {}, "en"},
    };
    for (const Case& c : cases) {
        std::string wanted;
        for (const auto& w : c.wanted) wanted += "'" + w + "' ";
        EXPECT_EQ(language::chooseLanguage(c.wanted, c.shipped), c.chosen) << wanted;
    }
}

TEST(ChooseLanguage, ListFileAndPictureNames) {
    EXPECT_EQ(language::parseList("de\nes\n\n# a comment\n fr \nde\n"), (std::vector<std::string>{"en", "de", "es", "fr"}));
    EXPECT_EQ(language::parseList(""), std::vector<std::string>{"en"});
    EXPECT_EQ(language::parseList("en\nde"), (std::vector<std::string>{"en", "de"}));
    EXPECT_EQ(language::localisedFile("de", "host_word_7.png"), "lang/de/host_word_7.png");
    EXPECT_EQ(language::localisedFile("en", "host_word_7.png"), "host_word_7.png");
}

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
