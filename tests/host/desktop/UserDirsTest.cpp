// The desktop's pictures folder read from user-dirs.dirs as xdg-user-dir reads it, and the
// folder's name in words a parent reads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "host/desktop/SharedPictures.h"
#include "host/desktop/UserDirs.h"

namespace fs = std::filesystem;

// Each case goes through userDirFromText with a fixed home, so nothing here depends on the
// environment; an empty want means the text gave no folder. The final slash is dropped when the
// value is just $HOME/, giving /home/ana, but an absolute /srv/photos/ keeps its own. After the
// closing quote a # comment is accepted, while a second command makes the whole line count for
// nothing.
TEST(UserDirsTest, TheFileIsReadAsTheShellReadsIt) {
    const std::string home = "/home/ana";
    const struct {
        const char* text;
        const char* want;
    } cases[] = {
        {"XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/home/ana/Bilder"},
        {"# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
         "/home/ana/Bilder"},
        {"XDG_PICTURES_DIR=\"$HOME/Im\xC3\xA1genes\"", "/home/ana/Im\xC3\xA1genes"},        // no newline at the end
        {"XDG_PICTURES_DIR=\"${HOME}/Images\"\n", "/home/ana/Images"},
        {"  XDG_PICTURES_DIR=\"/srv/photos/\"   # shared\n", "/srv/photos/"},
        {"XDG_PICTURES_DIR=$HOME/Kuvat\n", "/home/ana/Kuvat"},                              // bare word
        {"XDG_PICTURES_DIR=\"$HOME/My \\\"best\\\" pictures\"\n", "/home/ana/My \"best\" pictures"},
        {"XDG_PICTURES_DIR=\"$HOME/\"\n", "/home/ana"},                                     // the home folder itself
        {"XDG_PICTURES_DIR=\"$HOME/A\"\nXDG_PICTURES_DIR=\"$HOME/B\"\n", "/home/ana/B"},   // the last one wins
        {"XDG_PICTURES_DIR=\"$HOME/A\"\nXDG_PICTURES_DIR=\"relative\"\n", "/home/ana/A"},  // a bad one changes nothing
        {"export XDG_PICTURES_DIR=\"$HOME/Obrazy\"\n", "/home/ana/Obrazy"},
        // Not values this file may hold: ignored.
        {"XDG_PICTURES_DIR=\"Pictures\"\n", ""},
        {"XDG_PICTURES_DIR=\"$HOMEWORK/x\"\n", ""},
        {"XDG_PICTURES_DIR=\"$USER/x\"\n", ""},
        {"XDG_PICTURES_DIR=\"$(rm -rf ~)\"\n", ""},
        {"XDG_PICTURES_DIR=\"`id`\"\n", ""},
        {"XDG_PICTURES_DIR=\"$HOME/unclosed\n", ""},
        {"XDG_PICTURES_DIRX=\"$HOME/x\"\n# XDG_PICTURES_DIR=\"$HOME/y\"\n", ""},
        {"XDG_PICTURES_DIR=\"$HOME/a\" ; rm -rf /\n", ""},
    };
    for (auto& c : cases) EXPECT_EQ(userDirFromText(c.text, "XDG_PICTURES_DIR", home), c.want) << c.text;
}

TEST(UserDirsTest, AFolderInWordsAParentReads) {
    // U+203A, a single right-pointing angle mark with a space on each side, stands between folder
    // names in place of the slash.
    const char* arrow = " \u203A ";
    EXPECT_EQ(describeFolder("/home/ana/Bilder/Veltroma", "/home/ana"), std::string("Bilder") + arrow + "Veltroma");
    // A closing slash on either argument adds no empty part to the result.
    EXPECT_EQ(describeFolder("/home/ana/Pictures/Veltroma/", "/home/ana/"), std::string("Pictures") + arrow + "Veltroma");
    EXPECT_EQ(describeFolder("/home/ana/Veltroma", "/home/ana"), "Veltroma");
    EXPECT_EQ(describeFolder("/home/ana", "/home/ana"), "~");
    // /home/ana is a prefix of /home/anabel as text, so the match has to end at a whole folder
    // name.
    EXPECT_EQ(describeFolder("/home/anabel/Pictures", "/home/ana"), "/home/anabel/Pictures") << "not below home";
    EXPECT_EQ(describeFolder("/srv/photos/Veltroma", "/home/ana"), "/srv/photos/Veltroma");
    EXPECT_EQ(describeFolder("/srv/photos", ""), "/srv/photos");
}

// Through the environment as the game meets it: the file under XDG_CONFIG_HOME (or ~/.config),
// then XDG_PICTURES_DIR, then ~/Pictures.
TEST(UserDirsTest, ThePicturesFolderComesFromTheFileThenTheEnvironmentThenPictures) {
    // The process id in the name keeps test runs going on at the same time out of each other's
    // folders.
    const fs::path root = fs::temp_directory_path() / ("veltroma-userdirs-" + std::to_string(::getpid()));
    const fs::path home = root / "home", config = root / "config";
    // Both folders must exist before the writes below, because ofstream creates a file but not its
    // parent folders.
    fs::create_directories(home / ".config");
    fs::create_directories(config);
    const char* saved[] = {"HOME", "XDG_CONFIG_HOME", "XDG_PICTURES_DIR"};
    std::string old[3];
    bool had[3];
    for (int i = 0; i < 3; ++i) {
        const char* v = std::getenv(saved[i]);
        // Kept apart from the value, since a variable that was unset and one set to empty both end
        // up as "" in old.
        had[i] = v != nullptr;
        old[i] = v ? v : "";
    }
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_PICTURES_DIR");
    EXPECT_EQ(defaultPicturesDir(), (home / "Pictures" / "Veltroma").string());
    setenv("XDG_PICTURES_DIR", "/env/pics", 1);
    EXPECT_EQ(defaultPicturesDir(), "/env/pics/Veltroma");
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // next line reads it.
    std::ofstream(home / ".config" / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    EXPECT_EQ(defaultPicturesDir(), (home / "Bilder" / "Veltroma").string()) << "the file wins over the variable";
    std::ofstream(config / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Images\"\n";
    // Both files exist from here on and name different folders, so Images or Bilder in the result
    // tells which one was read.
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    EXPECT_EQ(defaultPicturesDir(), (home / "Images" / "Veltroma").string());
    setenv("XDG_CONFIG_HOME", "relative/config", 1);   // not absolute: ignored
    EXPECT_EQ(defaultPicturesDir(), (home / "Bilder" / "Veltroma").string());
    // Later tests in the same process see the old environment again. The checks above are EXPECT,
    // not ASSERT, so a failed one still reaches this point.
    for (int i = 0; i < 3; ++i) {
        if (had[i])
            setenv(saved[i], old[i].c_str(), 1);
        else
            unsetenv(saved[i]);
    }
    std::error_code ec;
    // With an error_code a failed removal is ignored instead of throwing.
    fs::remove_all(root, ec);
}
