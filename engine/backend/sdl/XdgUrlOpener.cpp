// XdgUrlOpener.cpp - URLs opened with xdg-open, never through a shell.
#include "engine/backend/sdl/XdgUrlOpener.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <thread>

#include "engine/core/Log.h"

extern char** environ;

namespace engine {

namespace {

// http:// or https:// (any case), then at least one character, and nothing that is a control
// character or a space: the URL goes to the opener as one argument, never through a shell.
bool isWebUrl(const std::string& url) {
    if (url.size() > 4096) return false;
    auto startsWith = [&](const char* prefix) {
        std::size_t n = std::char_traits<char>::length(prefix);
        if (url.size() <= n) return false;
        for (std::size_t i = 0; i < n; ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
        return true;
    };
    if (!startsWith("http://") && !startsWith("https://")) return false;
    for (unsigned char ch : url)
        if (ch <= 0x20 || ch == 0x7f) return false;
    return true;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The path a file:///... URL (or file://localhost/...) names, percent-decoded, without its "#part";
// "" when it is not such a URL or decodes to a control character.
std::string filePath(const std::string& url) {
    if (url.size() > 4096) return "";
    std::string rest;
    for (const char* prefix : {"file://localhost/", "file:///"}) {
        const std::size_t n = std::char_traits<char>::length(prefix);
        if (url.size() < n) continue;
        bool same = true;
        for (std::size_t i = 0; i < n && same; ++i)
            same = std::tolower(static_cast<unsigned char>(url[i])) == prefix[i];
        if (same) {
            rest = url.substr(n - 1);   // from the path's first "/"
            break;
        }
    }
    if (rest.empty()) return "";
    rest = rest.substr(0, rest.find('#'));
    std::string path;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        char c = rest[i];
        if (c == '%') {
            if (i + 2 >= rest.size()) return "";
            const int hi = hexDigit(rest[i + 1]), lo = hexDigit(rest[i + 2]);
            if (hi < 0 || lo < 0) return "";
            c = static_cast<char>(hi * 16 + lo);
            i += 2;
        }
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '?') return "";
        path += c;
    }
    return path;
}

}  // namespace

bool XdgUrlOpener::isLocalPage(const std::string& url) const {
    for (unsigned char ch : url)
        if (ch <= 0x20 || ch == 0x7f) return false;
    const std::string path = filePath(url);
    if (path.empty()) return false;
    std::error_code ec;
    const std::filesystem::path named = std::filesystem::weakly_canonical(path, ec);
    if (ec) return false;
    for (const std::string& page : localPages_) {
        const std::filesystem::path allowed = std::filesystem::weakly_canonical(page, ec);
        if (!ec && named == allowed && std::filesystem::is_regular_file(named, ec)) return true;
    }
    return false;
}

void XdgUrlOpener::open(const std::string& url) {
    if (!isWebUrl(url) && !isLocalPage(url)) {
        ENGINE_WARN("refusing to open \"%s\": only http and https URLs and the application's own pages are opened",
                    url.c_str());
        return;
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    std::string prog = "xdg-open";
    std::string arg = url;
    char* argv[] = {prog.data(), arg.data(), nullptr};
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, "xdg-open", &fa, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) {
        ENGINE_WARN("could not start xdg-open for %s (error %d)", url.c_str(), rc);
        return;
    }
    // Reap the child when it ends so it does not linger as a zombie.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

}  // namespace engine
