// The choice of the grown-ups' language from a list of wanted languages (a desktop's locale, a
// browser's language list) and the languages the game has.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Language.h"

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

}  // namespace
