// TextFile.h - small file and shell helpers the tests share: a whole file read as bytes, and a word
// quoted for /bin/sh (for the few tests that need a shell's redirections or limits).
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace text_file {

// The file's bytes; empty when it cannot be read.
inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// `s` as one word for /bin/sh, whatever it holds.
inline std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

}  // namespace text_file
