// Store.cpp - the persisted key-value store: values in memory, loading and durable flushing.
//
// Files in the data folder:
//   store.dat                    the store (format in StoreFormat.cpp)
//   store.dat.bak                the previous good store.dat, the fallback when store.dat is damaged
//   store.dat.tmp-<pid>-<n>      the next store.dat while process <pid> writes it; one name per
//                                write, so two processes on one folder never write into one file.
//                                Leftovers of processes that are gone are removed at open().
//
// flush(): write a fresh temp file and fsync it; if store.dat is good, hard-link it (or copy it, where
// links are not possible) to store.dat.bak through a temporary name and a rename; rename the temp
// file over store.dat; fsync the folder. A process killed at any point leaves store.dat either the
// old or the new complete file, whatever other processes do meanwhile.
//
// A store.dat that exists but cannot be read (no permission, an I/O error) is left alone: its
// settings are unknown, so the values stay in memory and nothing is written over it.
#include "engine/core/Store.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/FileRead.h"
#include "engine/core/FileWrite.h"
#include "engine/core/Log.h"

namespace engine {

namespace {

constexpr const char* kFileName = "store.dat";

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Writes `data` to a new file `path` (which must not exist) and, when `sync`, fsyncs it.
bool writeNewFile(const std::string& path, std::string_view data, bool sync) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && errno == EEXIST && ::unlink(path.c_str()) == 0)   // a leftover under this very name
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = writeAll(fd, data) && (!sync || ::fsync(fd) == 0);
    int err = errno;
    ok = (::close(fd) == 0) && ok;
    if (!ok) {
        ::unlink(path.c_str());
        errno = err;
    }
    return ok;
}

// "<base>-<pid>-<n>": a name no other process, and no earlier write of this one, uses.
std::string tempName(const std::string& base) {
    static unsigned long next = 0;
    return base + "-" + std::to_string(::getpid()) + "-" + std::to_string(++next);
}

// A file named after this very process is from an earlier one that had the same number (flushes
// of this one leave none behind).
bool processIsGone(long pid) {
    if (pid == ::getpid()) return true;
    return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// Removes temp files that no running process will finish: "<file>.tmp" and "<file>.bak.tmp" of
// older versions, and "<...>.tmp-<pid>-<n>" of processes that are gone (killed while writing).
void removeLeftovers(const std::string& dir, const std::string& file) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    const std::string prefixes[] = {file + ".tmp", file + ".bak.tmp"};
    while (const dirent* e = ::readdir(d)) {
        const std::string_view name = e->d_name;
        for (const std::string& prefix : prefixes) {
            if (name.substr(0, prefix.size()) != prefix) continue;
            const std::string_view rest = name.substr(prefix.size());
            bool stale = rest.empty();
            if (rest.size() > 1 && rest[0] == '-') {
                const std::string digits(rest.substr(1, rest.find('-', 1) - 1));
                char* end = nullptr;
                const long pid = std::strtol(digits.c_str(), &end, 10);
                stale = !digits.empty() && *end == '\0' && processIsGone(pid);
            }
            if (stale) ::unlinkat(::dirfd(d), e->d_name, 0);
            break;
        }
    }
    ::closedir(d);
}

bool fsyncDir(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    // Some file systems cannot sync a folder (EINVAL); the rename is then as durable as they allow.
    bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    ::close(fd);
    return ok;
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
    onDisk_.clear();
    warnedUnwritable_ = false;
    leftAlone_ = false;
    if (dir_.empty()) return;
    removeLeftovers(dir_, kFileName);

    std::string text, why;
    std::map<std::string, Value> loaded;
    ReadResult main = readSmallFile(filePath(), kMaxFileSize, text, why);
    if (main == ReadResult::Good && parse(text, loaded)) {
        values_ = std::move(loaded);
        if (serialize(values_) == text) onDisk_ = std::move(text);
        return;
    }
    if (main == ReadResult::Good) why = text.empty() ? "empty" : "damaged or incomplete";

    std::string bakText, bakWhy;
    ReadResult bak = readSmallFile(backupPath(), kMaxFileSize, bakText, bakWhy);
    bool bakGood = bak == ReadResult::Good && parse(bakText, loaded);
    if (main == ReadResult::Missing && bak == ReadResult::Missing) return;   // first run: nothing to say

    if (main == ReadResult::Unreadable) {
        // Settings we cannot see must not be replaced by defaults.
        leftAlone_ = true;
        if (bakGood) values_ = std::move(loaded);
        ENGINE_WARN("store: %s cannot be read (%s); playing with %s, and the file is left as it is "
                    "(nothing is saved until it can be read)",
                    filePath().c_str(), why.c_str(),
                    bakGood ? "the settings of its previous copy" : "the default settings");
    } else if (bakGood) {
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
    if (leftAlone_) return false;     // said so at open

    auto fail = [this](const char* what, const std::string& path, int err) {
        if (!warnedUnwritable_) {
            warnedUnwritable_ = true;
            ENGINE_WARN("store: cannot %s %s (%s); settings are kept in memory only", what, path.c_str(),
                        std::strerror(err));
        }
        return false;
    };

    std::string text = serialize(values_);
    // Launches and switches set what is already there: such a flush costs no write and no fsync.
    struct stat st {};
    if (!onDisk_.empty() && text == onDisk_ && ::stat(filePath().c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        st.st_size == static_cast<off_t>(text.size()))
        return true;
    if (text.size() > kMaxFileSize) return fail("write", filePath() + " (too many values)", EFBIG);
    if (!makeFolders(dir_)) return fail("create the folder", dir_, errno);

    const std::string mainPath = filePath();
    const std::string tmpPath = tempName(mainPath + ".tmp");
    if (!writeNewFile(tmpPath, text, durable_)) return fail("write", tmpPath, errno);

    // Keep the current file as the fallback, but only when it is good: a damaged store.dat must
    // not replace a good store.dat.bak. The main file's data was fsynced when it was written.
    std::string current, why;
    std::map<std::string, Value> scratch;
    if (readSmallFile(mainPath, kMaxFileSize, current, why) == ReadResult::Good && parse(current, scratch)) {
        const std::string bakPath = backupPath();
        const std::string bakTmp = tempName(bakPath + ".tmp");
        bool staged = ::link(mainPath.c_str(), bakTmp.c_str()) == 0 || writeNewFile(bakTmp, current, durable_);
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
    onDisk_.clear();   // replaced: the new file is known once its folder is synced too
    if (durable_ && !fsyncDir(dir_)) return fail("sync the folder", dir_, errno);
    onDisk_ = std::move(text);
    warnedUnwritable_ = false;   // writable again: a later failure is worth a new warning
    return true;
}

}  // namespace engine
