// FullDisk.h - a disk that fills up, for the tests of what the game does when a file cannot be
// written whole.
//
// While a FullDisk lives, no regular file of this process can grow beyond `bytes` (the file-size
// limit, RLIMIT_FSIZE): a write past it fails with EFBIG, as one on a full disk fails with ENOSPC.
// SIGXFSZ, which the kernel sends with such a failure, is ignored meanwhile. Pipes, terminals and
// devices are not limited, and files already larger can still be read.
#pragma once

#include <signal.h>
#include <sys/resource.h>

class FullDisk {
public:
    explicit FullDisk(rlim_t bytes) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGXFSZ, &ignore, &oldAction_);
        ::getrlimit(RLIMIT_FSIZE, &oldLimit_);
        rlimit lowered = oldLimit_;
        lowered.rlim_cur = bytes;
        ok_ = ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FullDisk() {
        ::setrlimit(RLIMIT_FSIZE, &oldLimit_);
        ::sigaction(SIGXFSZ, &oldAction_, nullptr);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;
    // False when the limit could not be set (the test should then skip).
    bool ok() const { return ok_; }

private:
    struct sigaction oldAction_ {};
    rlimit oldLimit_{};
    bool ok_ = false;
};
