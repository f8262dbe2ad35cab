// The desktop's URL opener: only web addresses and the application's own pages, always as one
// argument to xdg-open and never through a shell.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "SdlFixture.h"
#include "engine/backend/sdl/XdgUrlOpener.h"
#include "engine/core/Log.h"

using namespace engine;

namespace {

class UrlOpenerTest : public sdl_test::SdlTest {};

TEST_F(UrlOpenerTest, OnlyWebUrlsAreOpened) {
    // Every case here is refused before anything is started.
    XdgUrlOpener opener;
    const char* refused[] = {"file:///etc/passwd", "javascript:alert(1)", "http://", "https://a b",
                             "http://x\n--help", "-h", "", "ftp://host/"};
    for (const char* url : refused) {
        SCOPED_TRACE(url);
        std::size_t before = engine::logger().warningCount();
        opener.open(url);
        EXPECT_EQ(engine::logger().warningCount(), before + 1);
    }
}

TEST_F(UrlOpenerTest, XdgOpenGetsTheUrlAsOneArgumentWithoutAShell) {
    // A stand-in xdg-open first on PATH writes down the arguments it was given.
    const auto bin = dir / "bin";
    std::filesystem::create_directories(bin);
    const auto out = dir / "args.txt";
    {
        std::ofstream script(bin / "xdg-open");
        script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << out.string() << ".tmp'\nmv '" << out.string()
               << ".tmp' '" << out.string() << "'\n";
    }
    ::chmod((bin / "xdg-open").c_str(), 0755);
    const char* oldPath = std::getenv("PATH");
    const std::string saved = oldPath ? oldPath : "";
    ::setenv("PATH", (bin.string() + ":" + saved).c_str(), 1);
    const auto marker = dir / "pwned";
    const std::string url = "https://example.org/a?b=1&c=$(touch${IFS}" + marker.string() + ");d='x'`id`";
    XdgUrlOpener().open(url);
    ::setenv("PATH", saved.c_str(), 1);
    // xdg-open runs on its own: its answer may take a while on a busy machine.
    for (int i = 0; i < 3000 && !std::filesystem::exists(out); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(out);
    std::stringstream got;
    got << in.rdbuf();
    EXPECT_EQ(got.str(), "1\n" + url + "\n");
    EXPECT_FALSE(std::filesystem::exists(marker)) << "nothing in the URL was run";
}

TEST_F(UrlOpenerTest, OnlyTheApplicationsOwnLocalPagesAreOpenedAsFiles) {
    const auto page = dir / "my pages" / "help.html";
    std::filesystem::create_directories(page.parent_path());
    std::ofstream(page) << "<p>help</p>";
    std::ofstream(dir / "other.html") << "<p>other</p>";
    const std::string url = "file://" + (dir / "my%20pages" / "help.html").string();
    XdgUrlOpener opener({page.string()});
    EXPECT_TRUE(opener.isLocalPage(url));
    EXPECT_TRUE(opener.isLocalPage(url + "#contact"));
    EXPECT_TRUE(opener.isLocalPage("file://localhost" + (dir / "my%20pages" / "help.html").string()));
    EXPECT_TRUE(opener.isLocalPage("FILE://" + (dir / "my%20pages" / ".." / "my%20pages" / "help.html").string()));
    const std::string refused[] = {
        "file://" + (dir / "other.html").string(),
        "file://" + (dir / "my%20pages" / ".." / "other.html").string(),
        "file://" + (dir / "my pages" / "help.html").string(),           // a raw space
        "file://" + (dir / "my%20pages" / "help.html%00.txt").string(),  // a decoded control character
        "file://" + (dir / "my%20pages" / "help.html%2").string(),       // a broken escape
        url + "?x=1",
        "file://host" + page.string(),
        "file:///etc/passwd",
    };
    for (const std::string& bad : refused) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(opener.isLocalPage(bad));
        const std::size_t before = engine::logger().warningCount();
        opener.open(bad);
        EXPECT_EQ(engine::logger().warningCount(), before + 1);
    }
    EXPECT_FALSE(XdgUrlOpener().isLocalPage(url)) << "no page given, none opened";
}

}  // namespace
