// Platform.cpp - URL opening and the frame capturer slot.
#include "engine/core/Platform.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cerrno>
#include <thread>

#include "engine/core/Log.h"

extern char** environ;

namespace engine {

void Platform::openUrl(const std::string& url) {
    if (!url_) {
        ENGINE_WARN("no URL opener installed; not opening %s", url.c_str());
        return;
    }
    url_->open(url);
}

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

}  // namespace

void XdgUrlOpener::open(const std::string& url) {
    if (!isWebUrl(url)) {
        ENGINE_WARN("refusing to open \"%s\": only http and https URLs are opened", url.c_str());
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
