// FolderLock.h - one process at a time in a folder: an advisory lock (flock) on a file in it.
//
// The lock is held while the FolderLock lives and is released by the kernel when the process ends,
// however it ends (a kill included), so a lock is never left stale. The lock file itself stays in
// the folder (removing it would let two processes lock two different files). Programs the holder
// starts (a browser through xdg-open) do not inherit the lock.
//
//   engine::FolderLock lock;
//   if (lock.acquire(dataDir, "app.lock") == engine::FolderLock::Result::Busy) ... another one runs
#pragma once

#include <string>

namespace engine {

class FolderLock {
public:
    enum class Result {
        Locked,        // this process holds the lock now
        Busy,          // another process holds it
        Unavailable,   // no lock can be taken here (the folder cannot be made, a file system without locks)
    };

    FolderLock() = default;
    ~FolderLock() { release(); }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Takes the lock on `dir`/`fileName` without waiting; the folder is made (private to the user)
    // when missing. `why` tells what went wrong when the result is Unavailable.
    Result acquire(const std::string& dir, const std::string& fileName, std::string* why = nullptr);
    void release();
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace engine
