// FileRead.h - reading a small file whole, without ever waiting on something that is not a file.
#pragma once

#include <cstddef>
#include <string>

namespace engine {

// Good: read whole. Missing: no such file. Damaged: not a regular file, or too large.
// Unreadable: it is there but cannot be read (permissions, I/O errors).
enum class ReadResult { Good, Missing, Damaged, Unreadable };

// Reads a whole regular file of at most `cap` bytes into `out`, with the reason in `why` when it is
// not Good. The open never blocks (a FIFO in the file's place would block a plain one for ever);
// anything but a regular file is not read at all.
ReadResult readSmallFile(const std::string& path, std::size_t cap, std::string& out, std::string& why);

}  // namespace engine
