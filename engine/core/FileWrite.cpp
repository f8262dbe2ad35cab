// FileWrite.cpp - writeWholeFile: unbuffered writes, each checked, then a checked close; replaceFile:
// a temp file of its own, fsync, rename, fsync of the folder; makeFolders.
#include "engine/core/FileWrite.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace engine {

bool writeWholeFile(const std::string& path, std::string_view data, std::string* why) {
    auto fail = [why](int err) {
        if (why) *why = std::strerror(err);
        return false;
    };
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail(errno);
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    int err = 0;
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            err = n < 0 ? errno : EIO;
            break;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    // Some file systems (network ones, quotas) report a full disk only here.
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err == 0) return true;
    if (regular) ::unlink(path.c_str());
    return fail(err);
}

namespace {

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string tempPrefix(const std::string& path) { return path + ".tmp-"; }

}  // namespace

bool replaceFile(const std::string& path, std::string_view data, bool durable, std::string* why) {
    auto fail = [why](int err) {
        if (why) *why = std::strerror(err);
        return false;
    };
    std::string tmp = tempPrefix(path) + std::to_string(::getpid()) + "-XXXXXX";
    const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) return fail(errno);
    int err = 0;
    while (!data.empty() && err == 0) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) err = n < 0 ? errno : EIO;
        else data.remove_prefix(static_cast<std::size_t>(n));
    }
    if (err == 0 && durable && ::fsync(fd) != 0) err = errno;
    // mkstemp makes the file private; the file it replaces is an ordinary one.
    if (err == 0 && ::fchmod(fd, 0644) != 0) err = errno;
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err == 0 && ::rename(tmp.c_str(), path.c_str()) != 0) err = errno;
    if (err != 0) {
        ::unlink(tmp.c_str());
        return fail(err);
    }
    if (durable) {
        const int dir = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            // Some file systems cannot sync a folder (EINVAL): the rename is as durable as they allow.
            const bool synced = ::fsync(dir) == 0 || errno == EINVAL;
            err = errno;
            ::close(dir);
            if (!synced) return fail(err);
        }
    }
    return true;
}

void removeStaleTempFiles(const std::string& path) {
    const std::string dir = folderOf(path);
    const std::size_t slash = path.find_last_of('/');
    const std::string prefix = tempPrefix(slash == std::string::npos ? path : path.substr(slash + 1));
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string rest = name.substr(prefix.size());
        char* end = nullptr;
        const long pid = std::strtol(rest.c_str(), &end, 10);
        if (end == rest.c_str() || *end != '-' || pid <= 0) continue;
        // A name of this very process is a leftover of an earlier one with the same number: this
        // one removes its own temp files as it goes.
        const bool gone = pid == ::getpid() || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH);
        if (gone) ::unlinkat(::dirfd(d), e->d_name, 0);
    }
    ::closedir(d);
}

bool makeFolders(const std::string& dir) {
    if (dir.empty()) return false;
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    const std::size_t slash = dir.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !makeFolders(dir.substr(0, slash))) return false;
    if (::mkdir(dir.c_str(), 0700) == 0) return true;
    return errno == EEXIST && ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace engine
