// Store.h - the persisted key-value store: bool, integer and float values by key, in one small
// file in the user's data folder.
//
// A missing key reads as false, 0 or 0.0. flush() is an atomic, durable replace of the file
// (write a temp file of its own, fsync, rename over the old one, fsync the folder); the previous
// good file is kept beside it as a fallback. A missing, empty, truncated, garbage or oversized file,
// or anything but a regular file in its place (a folder, a FIFO: never waited on), reads as empty
// (or as the fallback) with one warning; it never crashes and is replaced at the next flush. A file
// that is there but cannot be read (permissions) is left alone: the values stay in memory and
// nothing is written over it, with one warning. A data folder that cannot be written keeps the
// values in memory, with one warning.
// A store that is not opened has no folder: flush() keeps the values in memory and returns false
// without a warning.
#pragma once

#include <map>
#include <string>
#include <variant>

#include "engine/core/Context.h"

namespace engine {

class Store {
public:
    using Value = std::variant<bool, int, float>;

    // The user's data folder of an application: $<overrideVariable> when set, else
    // $XDG_DATA_HOME/<folder>, else ~/.local/share/<folder>; "" when there is no home.
    static std::string defaultDataDir(const std::string& folder, const char* overrideVariable);

    // Loads "<dir>/store.dat" (dropping what was in memory). Creates the folder on first flush.
    // A damaged file falls back to "<dir>/store.dat.bak", then to empty, with one warning.
    void open(const std::string& dataDir);
    const std::string& dataDir() const { return dir_; }
    std::string filePath() const;

    bool getBool(const std::string& key, bool fallback = false) const;
    int getInt(const std::string& key, int fallback = 0) const;
    float getFloat(const std::string& key, float fallback = 0.0f) const;
    void setBool(const std::string& key, bool v);
    void setInt(const std::string& key, int v);
    void setFloat(const std::string& key, float v);
    bool has(const std::string& key) const { return values_.count(key) != 0; }
    const std::map<std::string, Value>& values() const { return values_; }
    // Writes the values to disk. False (and one warning) when the folder cannot be written; false
    // without a word when the file on disk could not be read at open and is being left alone.
    // Values the file already holds (as this store last read or wrote it, and the file still there)
    // are not written again: nothing touches the disk, and the fallback copy keeps the state before.
    bool flush();
    // The file on disk could not be read at open(), so flush() leaves it as it is.
    bool leavesFileAlone() const { return leftAlone_; }
    // With durability off, flush() skips its fsyncs: the replace is still atomic (a killed process
    // leaves the old or the new file) but not safe against a power cut. On by default; test
    // harnesses that flush thousands of times may switch it off.
    void setDurable(bool on) { durable_ = on; }
    bool isDurable() const { return durable_; }
    // Calls of flush() so far, whether they reached the disk or not.
    int flushCount() const { return flushes_; }
    void clearInMemory() { values_.clear(); }

    // File format helpers (also used by the fuzzer): text to values and back.
    static std::string serialize(const std::map<std::string, Value>& values);
    // False for anything that is not a complete, well-formed store file (out is then untouched).
    static bool parse(const std::string& text, std::map<std::string, Value>& out);
    // Larger files are refused as damaged.
    static constexpr std::size_t kMaxFileSize = 64 * 1024;
    // The fallback copy of the previous good file, beside the store file.
    std::string backupPath() const;

private:
    std::string dir_;
    std::map<std::string, Value> values_;
    int flushes_ = 0;
    bool warnedUnwritable_ = false;
    bool leftAlone_ = false;
    bool durable_ = true;
    // The file's text as this store last read it whole or wrote it; "" when unknown.
    std::string onDisk_;
};

}  // namespace engine
