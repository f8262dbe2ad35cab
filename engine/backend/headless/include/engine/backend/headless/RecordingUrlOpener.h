// RecordingUrlOpener.h - the headless backend's URL opener: it opens nothing and keeps the URLs.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Platform.h"

namespace engine {

// Remembers the URLs it was asked to open.
class RecordingUrlOpener : public UrlOpener {
public:
    void open(const std::string& url) override { opened.push_back(url); }
    std::vector<std::string> opened;
};

}  // namespace engine
