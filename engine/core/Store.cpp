// Store.cpp - the persisted key-value store: values in memory, loading and durable flushing.
//
// Files in the data folder:
//   store.dat       the store (format in StoreFormat.cpp)
//   store.dat.bak   the previous good store.dat, the fallback when store.dat is damaged
//   store.dat.tmp   the next store.dat while it is being written (a leftover is harmless)
//
// flush(): write store.dat.tmp and fsync it; if store.dat is good, hard-link it (or copy it, where
// links are not possible) to store.dat.bak through a temporary name and a rename; rename
// store.dat.tmp over store.dat; fsync the folder. A process killed at any point leaves store.dat
// either the old or the new complete file.
#include "engine/core/Store.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/Log.h"

namespace engine {

namespace {

constexpr const char* kFileName = "store.dat";

enum class ReadResult { Good, Missing, Bad };

// Reads a whole regular file of at most `cap` bytes. Missing: no such file; Bad: anything else.
ReadResult readSmallFile(const std::string& path, std::size_t cap, std::string& out, std::string& why) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return ReadResult::Missing;   // no such file or folder
        why = std::strerror(errno);
        return ReadResult::Bad;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = "not a regular file";
        ::close(fd);
        return ReadResult::Bad;
    }
    if (static_cast<unsigned long long>(st.st_size) > cap) {
        why = "too large";
        ::close(fd);
        return ReadResult::Bad;
    }
    out.clear();
    char buf[8192];
    while (true) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = std::strerror(errno);
            ::close(fd);
            return ReadResult::Bad;
        }
        if (n == 0) break;
        out.append(buf, static_cast<std::size_t>(n));
        if (out.size() > cap) {                 // grew while we read it
            why = "too large";
            ::close(fd);
            return ReadResult::Bad;
        }
    }
    ::close(fd);
    return ReadResult::Good;
}

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Writes `data` to `path` (created or truncated) and, when `sync`, fsyncs it.
bool writeFile(const std::string& path, std::string_view data, bool sync) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = writeAll(fd, data) && (!sync || ::fsync(fd) == 0);
    ok = (::close(fd) == 0) && ok;
    return ok;
}

bool fsyncDir(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    // Some file systems cannot sync a folder (EINVAL); the rename is then as durable as they allow.
    bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    ::close(fd);
    return ok;
}

// mkdir -p, new folders private to the user.
bool makeDirs(const std::string& dir) {
    if (dir.empty()) return false;
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    std::size_t slash = dir.find_last_of('/');
    if (slash != std::string::npos && slash > 0) {
        if (!makeDirs(dir.substr(0, slash))) return false;
    }
    if (::mkdir(dir.c_str(), 0700) == 0) return true;
    return errno == EEXIST && ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string envOrEmpty(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

}  // namespace

std::string Store::defaultDataDir(const std::string& folder, const char* overrideVariable) {
    std::string dir = overrideVariable ? envOrEmpty(overrideVariable) : std::string();
    if (!dir.empty()) return dir;
    // Relative XDG paths are to be ignored.
    std::string xdg = envOrEmpty("XDG_DATA_HOME");
    if (!xdg.empty() && xdg[0] == '/') return xdg + "/" + folder;
    std::string home = envOrEmpty("HOME");
    if (home.empty()) {
        if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) home = pw->pw_dir;
    }
    if (home.empty()) return {};
    return home + "/.local/share/" + folder;
}

std::string Store::filePath() const {
    if (dir_.empty()) return {};
    return dir_ + "/" + kFileName;
}

std::string Store::backupPath() const {
    if (dir_.empty()) return {};
    return filePath() + ".bak";
}

void Store::open(const std::string& dataDir) {
    dir_ = dataDir;
    values_.clear();
    warnedUnwritable_ = false;
    if (dir_.empty()) return;

    std::string text, why;
    std::map<std::string, Value> loaded;
    ReadResult main = readSmallFile(filePath(), kMaxFileSize, text, why);
    if (main == ReadResult::Good && parse(text, loaded)) {
        values_ = std::move(loaded);
        return;
    }
    if (main == ReadResult::Good) why = text.empty() ? "empty" : "damaged or incomplete";

    std::string bakText, bakWhy;
    ReadResult bak = readSmallFile(backupPath(), kMaxFileSize, bakText, bakWhy);
    bool bakGood = bak == ReadResult::Good && parse(bakText, loaded);
    if (main == ReadResult::Missing && bak == ReadResult::Missing) return;   // first run: nothing to say

    if (bakGood) {
        values_ = std::move(loaded);
        ENGINE_WARN("store: %s is %s; using the previous copy %s", filePath().c_str(),
                    main == ReadResult::Missing ? "missing" : why.c_str(), backupPath().c_str());
    } else if (main == ReadResult::Missing) {
        ENGINE_WARN("store: %s is missing and its previous copy is unusable; starting empty",
                    filePath().c_str());
    } else {
        ENGINE_WARN("store: %s is %s and has no usable previous copy; starting empty", filePath().c_str(),
                    why.c_str());
    }
}

bool Store::getBool(const std::string& key, bool fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    return std::visit([](auto v) { return v != 0; }, it->second);
}

int Store::getInt(const std::string& key, int fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    if (const float* f = std::get_if<float>(&it->second)) {
        // A float stored under an integer key: truncated, out-of-range values saturate.
        if (!(*f == *f)) return 0;
        if (*f >= 2147483647.0f) return 2147483647;
        if (*f <= -2147483648.0f) return -2147483647 - 1;
        return static_cast<int>(*f);
    }
    return std::visit([](auto v) { return static_cast<int>(v); }, it->second);
}

float Store::getFloat(const std::string& key, float fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    return std::visit([](auto v) { return static_cast<float>(v); }, it->second);
}

void Store::setBool(const std::string& key, bool v) { values_[key] = v; }
void Store::setInt(const std::string& key, int v) { values_[key] = v; }
void Store::setFloat(const std::string& key, float v) { values_[key] = v; }

bool Store::flush() {
    ++flushes_;
    if (dir_.empty()) return false;   // not opened: the values live in memory only

    auto fail = [this](const char* what, const std::string& path, int err) {
        if (!warnedUnwritable_) {
            warnedUnwritable_ = true;
            ENGINE_WARN("store: cannot %s %s (%s); settings are kept in memory only", what, path.c_str(),
                        std::strerror(err));
        }
        return false;
    };

    std::string text = serialize(values_);
    if (text.size() > kMaxFileSize) return fail("write", filePath() + " (too many values)", EFBIG);
    if (!makeDirs(dir_)) return fail("create the folder", dir_, errno);

    const std::string mainPath = filePath();
    const std::string tmpPath = mainPath + ".tmp";
    if (!writeFile(tmpPath, text, durable_)) {
        int err = errno;
        ::unlink(tmpPath.c_str());
        return fail("write", tmpPath, err);
    }

    // Keep the current file as the fallback, but only when it is good: a damaged store.dat must
    // not replace a good store.dat.bak. The main file's data was fsynced when it was written.
    std::string current, why;
    std::map<std::string, Value> scratch;
    if (readSmallFile(mainPath, kMaxFileSize, current, why) == ReadResult::Good && parse(current, scratch)) {
        const std::string bakPath = backupPath();
        const std::string bakTmp = bakPath + ".tmp";
        ::unlink(bakTmp.c_str());
        bool staged = ::link(mainPath.c_str(), bakTmp.c_str()) == 0 || writeFile(bakTmp, current, durable_);
        if (!staged || ::rename(bakTmp.c_str(), bakPath.c_str()) != 0) {
            // Not fatal: the new file is still written; the old fallback stays as it was.
            ::unlink(bakTmp.c_str());
        }
    }

    if (::rename(tmpPath.c_str(), mainPath.c_str()) != 0) {
        int err = errno;
        ::unlink(tmpPath.c_str());
        return fail("replace", mainPath, err);
    }
    if (durable_ && !fsyncDir(dir_)) return fail("sync the folder", dir_, errno);
    warnedUnwritable_ = false;   // writable again: a later failure is worth a new warning
    return true;
}

}  // namespace engine
