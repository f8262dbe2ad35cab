// AssetFiles.h - readers for the asset tests: the manifest, PNG headers, MP3 frame walks, particle
// property lists, and the scan of the game's sources for the file names they use.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace assets_test {

struct Entry {
    std::string kind;   // "image", "plist" or "sound"
    std::string name;
    int width = 0;      // images only
    int height = 0;
};

struct Manifest {
    std::vector<Entry> entries;
    std::vector<std::string> errors;   // malformed lines, duplicates
    const Entry* find(const std::string& name) const;
};

// Reads assets/manifest.txt: "kind<TAB>name<TAB>width<TAB>height", '#' comments.
Manifest readManifest(const std::filesystem::path& file);
Manifest parseManifest(const std::string& text);

std::optional<std::string> readFile(const std::filesystem::path& file);

// Width and height from a PNG's IHDR chunk; nullopt for anything that is not a PNG.
std::optional<std::pair<int, int>> pngSize(const std::string& bytes);

struct Mp3Info {
    int frames = 0;
    int sampleRate = 0;
    double seconds = 0;
};
// Walks the MPEG audio (layer III) frames after an optional ID3v2 tag, up to an optional ID3v1 tag.
// nullopt when the data is not a clean run of frames.
std::optional<Mp3Info> mp3Info(const std::string& bytes);

// A particle definition: <plist version="1.0"><dict> of <key> and <real>/<integer>/<string>.
struct Plist {
    std::map<std::string, std::string> strings;
    std::map<std::string, double> numbers;
};
std::optional<Plist> parsePlist(const std::string& text, std::string* error = nullptr);

// A file name the game's sources use: either a plain name or a pattern with %d fields.
struct SourceName {
    std::string name;      // "Next_1.png" or "PL_finger_%d.png"
    std::string where;     // file:line
};
// String literals ending in .png/.plist/.mp3 (comments skipped), plus names put together as
// "prefix_" + std::to_string(n) + ".png", which come back as the pattern "prefix_%d.png".
std::vector<SourceName> scanSource(const std::string& text, const std::string& file);

}  // namespace assets_test
