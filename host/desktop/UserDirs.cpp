// UserDirs: user-dirs.dirs read as xdg-user-dir reads it.
#include "UserDirs.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

// Finds a desktop folder by parsing shell-style assignments as plain text, without running a
// shell. userDir reads the config file and hands its text to userDirFromText, which picks the
// lines for one key and lets parseValue check and expand each value. When the file gives nothing
// usable, the environment is asked, and an empty string means no answer. describeFolder works the
// other way, turning a path into words for display.
constexpr std::size_t kMaxFile = 64 * 1024;

bool space(char c) { return c == ' ' || c == '\t'; }

// One value after "KEY=": quoted or bare, up to the end of the word. False when it is not a value
// this file format allows (a relative path, another variable, a command substitution).
bool parseValue(const std::string& line, std::size_t at, const std::string& home, std::string& out) {
    std::string v;
    bool quoted = false;
    std::size_t i = at;
    if (i < line.size() && line[i] == '"') {
        quoted = true;
        ++i;
        bool closed = false;
        while (i < line.size()) {
            const char c = line[i];
            if (c == '"') {
                closed = true;
                ++i;
                break;
            }
            // In double quotes a backslash keeps $ ` " \ as they are; before anything else it stays.
            if (c == '\\' && i + 1 < line.size() && std::string("$`\"\\").find(line[i + 1]) != std::string::npos) {
                v += line[i + 1];
                i += 2;
                continue;
            }
            if (c == '`') return false;
            // A dollar sign passes here when HOME follows it; where it stands and what comes after
            // are checked once the whole value is read.
            if (c == '$' && line.compare(i, 5, "$HOME") != 0 && line.compare(i, 7, "${HOME}") != 0) return false;
            v += c;
            ++i;
        }
        if (!closed) return false;
    } else {
        // Dollar signs are not checked in a bare value here; the prefix tests below refuse those
        // that do not belong to the home folder.
        while (i < line.size() && !space(line[i]) && line[i] != '#' && line[i] != ';') {
            if (line[i] == '\\' && i + 1 < line.size()) {
                v += line[i + 1];
                i += 2;
                continue;
            }
            if (line[i] == '`' || line[i] == '"' || line[i] == '\'') return false;
            v += line[i++];
        }
    }
    // Only blanks or a comment may follow.
    while (i < line.size() && space(line[i])) ++i;
    if (i < line.size() && line[i] != '#') return false;
    (void)quoted;
    std::string rest;
    if (v.compare(0, 7, "${HOME}") == 0) {
        rest = v.substr(7);
    } else if (v.compare(0, 5, "$HOME") == 0) {
        rest = v.substr(5);
        // "$HOMEWORK" would be another variable.
        if (!rest.empty() && rest[0] != '/') return false;
    } else if (!v.empty() && v[0] == '/') {
        if (v.find('$') != std::string::npos) return false;
        out = v;
        return true;
    } else {
        return false;
    }
    // Without a home folder, "$HOME/Bilder" would turn into "/Bilder", a different absolute path,
    // so the value is refused.
    if (rest.find('$') != std::string::npos || home.empty()) return false;
    while (rest.size() > 1 && rest.back() == '/') rest.pop_back();
    // With home "/home/a", "$HOME/Bilder/" gives "/home/a/Bilder", while "$HOME" and "$HOME/" both
    // give "/home/a".
    out = rest == "/" || rest.empty() ? home : home + rest;
    return true;
}

}  // namespace

std::string homeFolder() {
    // An empty HOME counts as unset, and the account database is asked next.
    if (const char* h = std::getenv("HOME"); h && *h) return h;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
    return "";
}

std::string userDirFromText(const std::string& text, const std::string& key, const std::string& home) {
    std::string found;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::size_t i = 0;
        while (i < line.size() && space(line[i])) ++i;
        if (line.compare(i, 7, "export ") == 0) {
            i += 7;
            while (i < line.size() && space(line[i])) ++i;
        }
        // The equals sign must follow the key at once, so a longer name that begins with the key
        // does not match, nor does a blank before the sign.
        if (line.compare(i, key.size(), key) != 0 || i + key.size() >= line.size() || line[i + key.size()] != '=')
            continue;
        std::string value;
        // A refused value leaves an earlier good one in place, so the last assignment that parses
        // wins.
        if (parseValue(line, i + key.size() + 1, home, value)) found = value;
    }
    return found;
}

std::string userDir(const std::string& key, const std::string& home) {
    std::string config;
    // A relative XDG_CONFIG_HOME is ignored in favour of the home folder's .config.
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && x[0] == '/') config = x;
    else if (!home.empty()) config = home + "/.config";
    if (!config.empty()) {
        std::ifstream in(config + "/user-dirs.dirs", std::ios::binary);
        if (in) {
            std::string text(kMaxFile, '\0');
            in.read(text.data(), static_cast<std::streamsize>(kMaxFile));
            // A file shorter than the buffer makes the read fail, yet gcount still tells how many
            // bytes arrived. Text past kMaxFile is not looked at.
            text.resize(static_cast<std::size_t>(in.gcount()));
            const std::string dir = userDirFromText(text, key, home);
            if (!dir.empty()) return dir;
        }
    }
    if (const char* v = std::getenv(key.c_str()); v && v[0] == '/') return v;
    return "";
}

std::string describeFolder(const std::string& dir, const std::string& home) {
    std::string d = dir;
    while (d.size() > 1 && d.back() == '/') d.pop_back();
    std::string h = home;
    while (h.size() > 1 && h.back() == '/') h.pop_back();
    // The prefix must end at a slash or at the end of the path, otherwise "/home/anna" would count
    // as inside "/home/a". A home of "/" is left out, since every absolute path would be below it.
    if (h.empty() || h == "/" || d.compare(0, h.size(), h) != 0 || (d.size() > h.size() && d[h.size()] != '/'))
        return d;
    if (d.size() == h.size()) return "~";
    std::vector<std::string> parts;
    std::stringstream rest(d.substr(h.size() + 1));
    // Empty parts come from doubled slashes and are dropped, so "Bilder//Veltroma" still reads as
    // two folders.
    for (std::string part; std::getline(rest, part, '/');)
        if (!part.empty()) parts.push_back(part);
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : " \u203A ") + p;
    return out;
}
