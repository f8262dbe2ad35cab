// OrdinaryUser.h - running a part of a test as an ordinary user, for the faults that permission
// bits make (root reads a file of mode 000 as easily as any other).
#pragma once

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace ordinary_user {

// The user the tests become when they run as root: nobody.
inline constexpr uid_t kUid = 65534;
inline constexpr gid_t kGid = 65534;

// The status `asOrdinaryUser` returns when the child could not drop root (the test should skip).
inline constexpr int kCannot = 77;

// Runs `body` in a forked child, as nobody when this process is root (as itself otherwise), and
// returns its result (0 meaning every check held), or 128 + the signal that ended it.
inline int run(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(kGid) != 0 || ::setuid(kUid) != 0))
            ::_exit(kCannot);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Gives `path` to that user when this process is root (so that the user owns what it cannot read).
inline bool handOver(const char* path) { return ::geteuid() != 0 || ::chown(path, kUid, kGid) == 0; }

}  // namespace ordinary_user
