// FolderLock.cpp - flock(LOCK_EX | LOCK_NB) on a close-on-exec descriptor.
#include "engine/core/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/core/FileWrite.h"

namespace engine {

// Holds an exclusive, non-blocking flock on a file inside a folder, creating the file if it is
// absent, for as long as fd_ stays open. acquire gives up any earlier lock first and stores the
// descriptor only once the new lock is held, so a failed call leaves this object holding nothing.
FolderLock::Result FolderLock::acquire(const std::string& dir, const std::string& fileName, std::string* why) {
    release();
    auto unavailable = [why](int err) {
        if (why) *why = std::strerror(err);
        return Result::Unavailable;
    };
    if (dir.empty() || !makeFolders(dir)) return unavailable(dir.empty() ? ENOENT : errno);
    const std::string path = dir.back() == '/' ? dir + fileName : dir + "/" + fileName;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return unavailable(errno);
    int rc;
    while ((rc = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (rc != 0) {
        // close may overwrite errno, so the reason flock failed is saved first.
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK) return Result::Busy;
        return unavailable(err);
    }
    fd_ = fd;
    return Result::Locked;
}

void FolderLock::release() {
    if (fd_ < 0) return;
    ::close(fd_);   // closing the only descriptor of the open file lets the lock go
    fd_ = -1;
}

}  // namespace engine
