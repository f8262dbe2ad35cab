/*
 * Copies a finished picture into a folder under a time-stamped name and reports the outcome as a
 * SavedPicture. defaultPicturesDir gives that folder or an empty string, which savePictureCopy
 * turns into an error. The copy checks its source before it touches the folder, claims a free name
 * by creating the file, then streams the bytes across and removes the new file if a step fails. No
 * state is kept between calls.
 */
#include "SharedPictures.h"

#include "UserDirs.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

// Bounds the search for a free name: the plain name, then -1 to -999. When all are taken, the copy
// fails with the error of the last try.
constexpr int kMaxDuplicates = 1000;

std::string joinPath(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

bool writeAll(int fd, const char* data, std::size_t n) {
    while (n > 0) {
        // A write may take fewer bytes than it was given, so the loop goes on from the first byte
        // not yet written.
        ssize_t w = ::write(fd, data, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

SavedPicture failure(const std::string& what) {
    SavedPicture r;
    r.error = what;
    return r;
}

}  // namespace

std::string defaultPicturesDir() {
    const std::string home = homeFolder();
    // The desktop's pictures folder, in the user's language, as xdg-user-dir PICTURES finds it.
    std::string pictures = userDir("XDG_PICTURES_DIR", home);
    if (pictures.empty()) {
        if (home.empty()) return "";
        pictures = joinPath(home, "Pictures");
    }
    return joinPath(pictures, "Veltroma");
}

std::string pictureName(std::time_t when, int duplicate) {
    std::tm tm{};
    localtime_r(&when, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    std::string name = std::string("veltroma-") + stamp;
    // With duplicate 2 the name ends in "-2.png"; with 0 it has no suffix.
    if (duplicate > 0) name += "-" + std::to_string(duplicate);
    return name + ".png";
}

SavedPicture savePictureCopy(const std::string& source, const std::string& dir, std::time_t when) {
    if (dir.empty()) return failure("no pictures folder");
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return failure("cannot read " + source + ": " + std::strerror(errno));
    struct stat st {};
    // The check runs on the open descriptor, so it concerns the very file that is read below. A
    // folder can be opened read-only too, hence the test for a regular file.
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return failure(source + " is not a file");
    }
    if (st.st_size == 0) {   // a picture the disk had no room for: nothing worth a name
        ::close(in);
        return failure(source + " is empty");
    }
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        ::close(in);
        return failure("cannot make " + dir + ": " + ec.message());
    }

    std::string path;
    int out = -1;
    for (int dup = 0; dup < kMaxDuplicates && out < 0; ++dup) {
        path = joinPath(dir, pictureName(when, dup));
        out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        // Only a taken name is worth another try; an error such as a missing permission would come
        // back for each suffix.
        if (out < 0 && errno != EEXIST) break;
    }
    if (out < 0) {
        // Kept before close, which may change errno.
        const int e = errno;
        ::close(in);
        return failure("cannot create a picture in " + dir + ": " + std::strerror(e));
    }

    bool ok = true;
    char buf[64 * 1024];
    for (;;) {
        ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0) break;
        if (!writeAll(out, buf, static_cast<std::size_t>(n))) {
            ok = false;
            break;
        }
    }
    const int copyErrno = errno;
    // Forces the bytes to disk, so that a late write error counts as a failed copy. EINVAL means
    // the target does not support syncing and is accepted.
    if (ok && ::fsync(out) != 0 && errno != EINVAL) ok = false;
    if (::close(out) != 0) ok = false;
    ::close(in);
    if (!ok) {
        ::unlink(path.c_str());
        return failure("cannot write " + path + ": " + std::strerror(copyErrno ? copyErrno : EIO));
    }
    SavedPicture r;
    r.ok = true;
    r.path = path;
    return r;
}
