// UserDirs.h - the desktop's own folders, found the way the desktop finds them.
//
// ~/.config/user-dirs.dirs (or $XDG_CONFIG_HOME/user-dirs.dirs) names the folders a desktop
// session made for the user, in the user's language: XDG_PICTURES_DIR="$HOME/Bilder". It is a
// shell fragment that xdg-user-dir sources, so it is read the same way here: the last assignment
// wins, values in double quotes (a backslash keeps the next character) or bare, "$HOME" or
// "${HOME}" at the start stands for the home folder, and anything else that is not an absolute
// path is ignored. A name the file does not give falls back to the environment variable of the
// same name (as sourcing the file would leave it), and then to the caller's default.
#pragma once

#include <string>

// $HOME, else the account's home folder; "" when there is none.
std::string homeFolder();

// The folder the file gives for `key` (e.g. "XDG_PICTURES_DIR"), or "" when it gives none.
// `text` is the file's content, `home` the home folder.
std::string userDirFromText(const std::string& text, const std::string& key, const std::string& home);

// The same, read from the user's file (XDG_CONFIG_HOME when absolute, else ~/.config), then the
// environment, then "" when neither has it.
std::string userDir(const std::string& key, const std::string& home);

// A folder as a parent reads it: the folders below the home folder joined by " › "
// ("Bilder › Veltroma"); the home folder itself as "~"; anything outside home as its full path.
std::string describeFolder(const std::string& dir, const std::string& home);
