// Platform.h - what the engine asks of the platform besides drawing and sound: opening a URL and
// capturing the screen. Backends install implementations (the desktop's xdg-open opener and
// software capturer, the headless backend's recording opener); tests install their own.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Context.h"

namespace engine {

class DrawList;

class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    virtual void open(const std::string& url) = 0;
};

// Turns a drawn frame into a PNG file. The SDL backend renders the draw list in software.
class FrameCapturer {
public:
    virtual ~FrameCapturer() = default;
    // Writes the frame described by `list` (design space) to `path` as PNG; false on failure.
    virtual bool capture(const DrawList& list, const std::string& path) = 0;
};

// The engine context's platform services.
class Platform {
public:
    void setUrlOpener(std::unique_ptr<UrlOpener> o) { url_ = std::move(o); }
    UrlOpener* urlOpener() { return url_.get(); }
    // Hands the installed opener over (the platform keeps none), so a wrapper can own it.
    std::unique_ptr<UrlOpener> takeUrlOpener() { return std::move(url_); }
    void openUrl(const std::string& url);
    void setFrameCapturer(std::unique_ptr<FrameCapturer> c) { capturer_ = std::move(c); }
    FrameCapturer* frameCapturer() { return capturer_.get(); }
    // Hands the installed capturer over (the platform keeps none), so a wrapper can own it.
    std::unique_ptr<FrameCapturer> takeFrameCapturer() { return std::move(capturer_); }

private:
    std::unique_ptr<UrlOpener> url_;
    std::unique_ptr<FrameCapturer> capturer_;
};

}  // namespace engine
