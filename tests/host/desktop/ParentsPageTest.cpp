// The page for parents that the more-apps button and the rating prompt's "rate" open on the desktop:
// built with the assets (so installed with them), every link alive, nothing loaded from outside, in
// the game's palette; and the links that lead to it.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "core/HostActivity.h"
#include "host/desktop/DesktopLinks.h"
#include "support/TextFile.h"

namespace fs = std::filesystem;

namespace {

using text_file::readFile;

// Every value of `attribute="..."` in the page.
std::vector<std::string> attributeValues(const std::string& html, const std::string& attribute) {
    std::vector<std::string> values;
    const std::regex re("\\b" + attribute + "=\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), re); it != std::sregex_iterator(); ++it)
        values.push_back((*it)[1].str());
    return values;
}

TEST(ParentsPage, IsBuiltWithTheAssetsInEveryLanguageAndEveryLinkLeadsSomewhere) {
    const std::vector<std::string> pages = parentsPages(VELTROMA_TEST_ASSETS);
    // English and the three languages of the dialogs.
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_EQ(pages[0], parentsPage(VELTROMA_TEST_ASSETS));
    for (const std::string& path : pages) {
        SCOPED_TRACE(path);
        const std::string html = readFile(path);
        ASSERT_FALSE(html.empty());

        const std::vector<std::string> ids = attributeValues(html, "id");
        const std::set<std::string> anchors(ids.begin(), ids.end());
        std::vector<std::string> links = attributeValues(html, "href");
        const std::vector<std::string> sources = attributeValues(html, "src");
        links.insert(links.end(), sources.begin(), sources.end());
        ASSERT_GE(links.size(), 5u);
        for (const std::string& link : links) {
            SCOPED_TRACE(link);
            ASSERT_FALSE(link.empty());
            if (link[0] == '#') {
                EXPECT_EQ(anchors.count(link.substr(1)), 1u) << "an anchor of the page";
            } else if (link.rfind("https://", 0) == 0) {
                // The one address outside: the licence of the art and sounds, where its text lives.
                EXPECT_EQ(link, "https://creativecommons.org/licenses/by/4.0/");
            } else if (link.rfind("mailto:", 0) == 0) {
                EXPECT_GT(link.size(), 8u);
            } else {
                EXPECT_TRUE(fs::is_regular_file(fs::path(path).parent_path() / link))
                    << "a file shipped beside the page";
            }
        }
        // Both links of the game land on the page or one of its parts.
        EXPECT_EQ(anchors.count("contact"), 1u);
        EXPECT_EQ(html.find(".example"), std::string::npos) << "no placeholder address";
        EXPECT_EQ(html.find("@VELTROMA"), std::string::npos) << "every placeholder of the source filled in";
        EXPECT_EQ(html.find("{{"), std::string::npos) << "every text of the template filled in";
        EXPECT_EQ(html.find("{url}"), std::string::npos);
        EXPECT_EQ(html.find("{link}"), std::string::npos);
        // The licence's own text, in English on every page: the text that binds.
        EXPECT_NE(html.find("Permission is hereby granted, free of charge"), std::string::npos);
    }
}

// The page of a language is found only by a code of the assets' language list; anything else is
// the English page.
TEST(ParentsPage, OfALanguageTheGameLacksIsTheEnglishOne) {
    const std::string english = parentsPage(VELTROMA_TEST_ASSETS);
    ASSERT_FALSE(english.empty());
    EXPECT_EQ(fs::path(english).filename(), "parents.html");
    EXPECT_EQ(fs::path(parentsPage(VELTROMA_TEST_ASSETS, "fr")).filename(), "parents.fr.html");
    for (const char* code : {"it", "", "../parents", "de/../../x", "EN"})
        EXPECT_EQ(parentsPage(VELTROMA_TEST_ASSETS, code), english) << code;
    EXPECT_EQ(desktopLinks(VELTROMA_TEST_ASSETS, "es").moreApps, fileUrl(parentsPage(VELTROMA_TEST_ASSETS, "es")));
}

TEST(ParentsPage, SaysWhatAParentNeedsToKnowAndLoadsNothingFromOutside) {
    const std::string html = readFile(parentsPage(VELTROMA_TEST_ASSETS));
    for (const char* says : {"Veltroma developers", "sends nothing", "MIT", "CC BY 4.0", "Reach the makers"})
        EXPECT_NE(html.find(says), std::string::npos) << says;
    for (const std::string& src : attributeValues(html, "src")) EXPECT_EQ(src.find(':'), std::string::npos) << src;
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_EQ(html.find("@import"), std::string::npos);
    EXPECT_EQ(html.find("url("), std::string::npos);
    EXPECT_EQ(html.find("http://"), std::string::npos);
    // The game's palette: cream ground, pink cards, rose headings; a readable size on a phone too.
    for (const char* colour : {"#FFF6EC", "#FF8CC6", "#FF5FA2", "#C9A7FF", "#8FE3CF", "#8CCBFF"})
        EXPECT_NE(html.find(colour), std::string::npos) << colour;
    EXPECT_NE(html.find("name=\"viewport\""), std::string::npos);
    EXPECT_NE(html.find("lang=\"en\""), std::string::npos);
}

TEST(DesktopLinks, LeadToTheParentsPageUnlessAReleaseSetsItsOwn) {
    const std::string page = parentsPage(VELTROMA_TEST_ASSETS);
    ASSERT_FALSE(page.empty());
    const HostLinks links = desktopLinks(VELTROMA_TEST_ASSETS);
    EXPECT_EQ(links.moreApps, fileUrl(page));
    EXPECT_EQ(links.rate, fileUrl(page) + "#contact");

    // Without the page (assets elsewhere or damaged) there is nothing to open: no dead link.
    const HostLinks none = desktopLinks((fs::temp_directory_path() / "no-such-veltroma-assets").string());
    EXPECT_EQ(none.moreApps, "");
    EXPECT_EQ(none.rate, "");
    EXPECT_EQ(desktopLinks("").moreApps, "");
}

TEST(DesktopLinks, FileUrlsArePercentEncoded) {
    EXPECT_EQ(fileUrl("/usr/share/veltroma/parents.html"), "file:///usr/share/veltroma/parents.html");
    EXPECT_EQ(fileUrl("/home/Zoë Ann/games #1/p.html"), "file:///home/Zo%C3%AB%20Ann/games%20%231/p.html");
    EXPECT_EQ(fileUrl("/a?b&c%d"), "file:///a%3Fb%26c%25d");
}

}  // namespace
