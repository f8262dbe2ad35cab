// XdgUrlOpener.h - the desktop's URL opener.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Platform.h"

namespace engine {

// Runs `xdg-open URL` through posix_spawn with an argument vector (never a shell). Only http(s)
// URLs are opened, and file URLs of the local pages it was given (a page shipped with the
// application, e.g. file:///usr/share/app/help.html#part); anything else is refused with a warning.
class XdgUrlOpener : public UrlOpener {
public:
    XdgUrlOpener() = default;
    // `localPages`: absolute paths of the files that file:// URLs may name.
    explicit XdgUrlOpener(std::vector<std::string> localPages) : localPages_(std::move(localPages)) {}
    void open(const std::string& url) override;
    // The URL names one of the local pages (percent-decoded, with any "#part" left out).
    bool isLocalPage(const std::string& url) const;

private:
    std::vector<std::string> localPages_;
};

}  // namespace engine
