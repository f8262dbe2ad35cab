// The grown-ups' words in every language: the catalogues in po/ complete against their template and
// the template true to the words' source, the gate's ten number words told apart in each language,
// and the built pictures of words there for every language, whole (no letter cut off at an edge).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "assets/AssetFiles.h"
#include "core/Language.h"
#include "engine/backend/sdl/SoftwareFrame.h"
#include "engine/core/Context.h"
#include "engine/core/DrawList.h"
#include "engine/core/ImageCache.h"

namespace fs = std::filesystem;
using namespace assets_test;

namespace {

const fs::path kSource = VELTROMA_SOURCE_DIR;
const fs::path kOut = VELTROMA_TEST_ASSETS;

struct Ran {
    int status = -1;
    std::string output;   // stdout and stderr
};

Ran run(const std::string& command) {
    Ran r;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    const int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

std::vector<std::string> catalogues() {
    std::vector<std::string> codes;
    for (const auto& e : fs::directory_iterator(kSource / "po"))
        if (e.path().extension() == ".po") codes.push_back(e.path().stem().string());
    std::sort(codes.begin(), codes.end());
    return codes;
}

// msgctxt -> msgstr of a catalogue, as msgcat writes it (one line a string).
std::map<std::string, std::string> translations(const std::string& code) {
    const Ran cat = run("msgcat --no-wrap --no-location " + quoted(kSource / "po" / (code + ".po")));
    std::map<std::string, std::string> out;
    std::string context;
    const std::regex line("^(msgctxt|msgstr) \"(.*)\"$");
    std::size_t at = 0;
    while (at < cat.output.size()) {
        std::size_t end = cat.output.find('\n', at);
        if (end == std::string::npos) end = cat.output.size();
        const std::string l = cat.output.substr(at, end - at);
        at = end + 1;
        std::smatch m;
        if (!std::regex_match(l, m, line)) continue;
        if (m[1] == "msgctxt")
            context = m[2];
        else if (!context.empty())
            out[context] = m[2];
    }
    return out;
}

TEST(Catalogues, TheLanguagesShippedAreGermanSpanishAndFrench) {
    EXPECT_EQ(catalogues(), (std::vector<std::string>{"de", "es", "fr"}));
    // The software centres learn them from the AppStream metainfo.
    const std::string metainfo = readFile(kSource / "packaging" / "veltroma.metainfo.xml").value_or("");
    std::vector<std::string> listed;
    const std::regex lang("<lang percentage=\"100\">([^<]*)</lang>");
    for (auto it = std::sregex_iterator(metainfo.begin(), metainfo.end(), lang); it != std::sregex_iterator(); ++it)
        listed.push_back((*it)[1]);
    EXPECT_EQ(listed, catalogues());
}

TEST(Catalogues, TemplateIsTheWordsSource) {
    const Ran check = run(quoted(kSource / "po" / "update") + " --check");
    EXPECT_EQ(check.status, 0) << check.output;
}

TEST(Catalogues, EveryCatalogueIsCompleteAgainstTheTemplate) {
    for (const std::string& code : catalogues()) {
        const fs::path po = kSource / "po" / (code + ".po");
        // Well formed, header and format strings included; nothing fuzzy or untranslated.
        const Ran fmt = run("msgfmt --check --statistics -o /dev/null " + quoted(po));
        EXPECT_EQ(fmt.status, 0) << code << ": " << fmt.output;
        EXPECT_EQ(fmt.output.find("fuzzy"), std::string::npos) << code << ": " << fmt.output;
        EXPECT_EQ(fmt.output.find("untranslated"), std::string::npos) << code << ": " << fmt.output;
        // Every line of the template, translated.
        const Ran cmp = run("msgcmp " + quoted(po) + " " + quoted(kSource / "po" / "veltroma.pot"));
        EXPECT_EQ(cmp.status, 0) << code << ": " << cmp.output;
        // Its header names its language and the encoding its letters are in.
        const std::string text = readFile(po).value_or("");
        EXPECT_NE(text.find("\"Language: " + code + "\\n\""), std::string::npos) << code;
        EXPECT_NE(text.find("charset=UTF-8"), std::string::npos) << code;
    }
}

// A grown-up reads three of the ten words: in every language they must differ from one another and
// be words, not numerals.
TEST(Catalogues, TheTenNumberWordsDifferAndAreWords) {
    for (const std::string& code : catalogues()) {
        const auto t = translations(code);
        std::set<std::string> words;
        for (int d = 0; d < 10; ++d) {
            const auto it = t.find("digit " + std::to_string(d));
            ASSERT_NE(it, t.end()) << code << " has no word for " << d;
            const std::string& w = it->second;
            EXPECT_FALSE(w.empty()) << code << " " << d;
            EXPECT_EQ(w.find_first_of("0123456789"), std::string::npos) << code << " writes " << d << " as " << w;
            EXPECT_TRUE(words.insert(w).second) << code << " uses '" << w << "' twice";
        }
    }
}

// ---- the built pictures

TEST(WordPictures, EveryLanguageHasEveryPictureOfWordsAtItsSize) {
    const auto list = readFile(kOut / language::kListFile);
    ASSERT_TRUE(list) << "no " << language::kListFile << " in " << kOut;
    std::vector<std::string> expected{"en"};
    for (const std::string& c : catalogues()) expected.push_back(c);
    EXPECT_EQ(language::parseList(*list), expected);

    const Manifest m = readManifest(kSource / "assets" / "manifest.txt");
    int words = 0;
    for (const Entry& e : m.entries) {
        if (e.name.rfind("host_text_", 0) != 0 && e.name.rfind("host_word_", 0) != 0) continue;
        ++words;
        for (const std::string& code : catalogues()) {
            const auto bytes = readFile(kOut / language::localisedFile(code, e.name));
            ASSERT_TRUE(bytes) << code << "/" << e.name;
            const auto size = pngSize(*bytes);
            ASSERT_TRUE(size) << code << "/" << e.name;
            EXPECT_EQ(*size, std::make_pair(e.width, e.height)) << code << "/" << e.name;
        }
    }
    EXPECT_EQ(words, 19);
}

// A line too long for its picture would lose the ends of its letters at the picture's edges: every
// language's pictures keep a clear column at both sides and a clear row at top and bottom, and
// have ink in between.
TEST(WordPictures, NoLetterIsCutOffInAnyLanguage) {
    engine::Context context(engine::ContextDef{.designSize = {768, 1024}, .title = "words"});
    engine::images().setSearchPaths({kOut.string()});
    const Manifest m = readManifest(kSource / "assets" / "manifest.txt");
    std::vector<std::string> codes{"en"};
    for (const std::string& c : catalogues()) codes.push_back(c);
    engine::SoftwareFrame frame(768, 1024);
    ASSERT_TRUE(frame.ok());
    for (const Entry& e : m.entries) {
        if (e.name.rfind("host_text_", 0) != 0 && e.name.rfind("host_word_", 0) != 0) continue;
        for (const std::string& code : codes) {
            const std::string file = language::localisedFile(code, e.name);
            engine::DrawList list;
            engine::DrawCommand c;
            c.image = engine::images().get(file);
            ASSERT_TRUE(c.image->valid()) << file;
            c.source = engine::Rect(0, 0, static_cast<float>(e.width), static_cast<float>(e.height));
            list.add(c);
            frame.render(list);   // on black, from the bottom left corner
            const int top = 1024 - e.height;
            auto inked = [&](int x, int y) {
                const engine::Color4B p = frame.pixel(x, top + y);
                return std::max({p.r, p.g, p.b}) > 24;
            };
            int ink = 0, edge = 0;
            for (int y = 0; y < e.height; ++y)
                for (int x = 0; x < e.width; ++x) {
                    if (!inked(x, y)) continue;
                    ++ink;
                    edge += x == 0 || x == e.width - 1 || y == 0 || y == e.height - 1;
                }
            EXPECT_GT(ink, e.width) << file << " is empty";
            EXPECT_EQ(edge, 0) << file << " touches its edge: its words are cut off";
        }
    }
}

}  // namespace
