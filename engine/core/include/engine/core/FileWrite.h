// FileWrite.h - writing a whole file and knowing whether it reached the disk; replacing a file so that
// it is always either the old one or the new one; making folders.
//
// Buffered writers (stdio, iostreams, SDL's file streams) report a full disk late or never: the
// last buffer goes out at close, whose result is easily lost. Here every write and the close are
// checked, so a file is either written whole or reported as not written.
#pragma once

#include <string>
#include <string_view>

namespace engine {

// Writes `data` to `path` (created or truncated). False when any write or the close fails, with
// the reason in `why` (e.g. "No space left on device"); a regular file that was not written whole
// is removed rather than left empty or cut short.
bool writeWholeFile(const std::string& path, std::string_view data, std::string* why = nullptr);

// Replaces `path` whole with `data`: writes a temp file of its own beside it
// ("<path>.tmp-<pid>-<random>"), fsyncs it (when `durable`), renames it over `path` and fsyncs the
// folder. A process killed at any point leaves `path` either as it was or complete with `data`.
// False with the reason in `why` (the temp file is removed, `path` is untouched).
bool replaceFile(const std::string& path, std::string_view data, bool durable, std::string* why = nullptr);

// Removes the temp files of replaceFile(path, ...) that processes now gone left behind (killed while
// they wrote); those of running processes stay.
void removeStaleTempFiles(const std::string& path);

// mkdir -p: true when `dir` is a folder at the end. New folders are private to the user (0700).
bool makeFolders(const std::string& dir);

}  // namespace engine
