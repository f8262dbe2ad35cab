// FileRead.cpp - readSmallFile: a non-blocking open, a regular file only, a size cap.
#include "engine/core/FileRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace engine {

// Reads a whole regular file into memory, up to a size cap, and sorts failures into missing,
// unreadable and damaged. The reason text is set for the last two only. An early failure leaves
// the output as it was, while one during reading may leave part of the content in it.
ReadResult readSmallFile(const std::string& path, std::size_t cap, std::string& out, std::string& why) {
    // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer, so the file type can be
    // checked next.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return ReadResult::Missing;   // no such file or folder
        why = std::strerror(errno);
        return ReadResult::Unreadable;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        why = std::strerror(errno);
        ::close(fd);
        return ReadResult::Unreadable;
    }
    if (!S_ISREG(st.st_mode)) {
        why = "not a regular file";
        ::close(fd);
        return ReadResult::Damaged;
    }
    if (static_cast<unsigned long long>(st.st_size) > cap) {
        why = "too large";
        ::close(fd);
        return ReadResult::Damaged;
    }
    out.clear();
    char buf[8192];
    while (true) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = std::strerror(errno);
            ::close(fd);
            return ReadResult::Unreadable;
        }
        if (n == 0) break;
        out.append(buf, static_cast<std::size_t>(n));
        // A file of exactly cap bytes still passes.
        if (out.size() > cap) {                 // grew while we read it
            why = "too large";
            ::close(fd);
            return ReadResult::Damaged;
        }
    }
    ::close(fd);
    return ReadResult::Good;
}

}  // namespace engine
