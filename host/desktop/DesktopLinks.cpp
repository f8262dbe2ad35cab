// DesktopLinks.cpp - the desktop links: the release's addresses, else the installed parents' page.
#include "host/desktop/DesktopLinks.h"

#include <filesystem>

#include "DesktopLinksConfig.h"

namespace fs = std::filesystem;

std::string parentsPage(const std::string& assetsDir) {
    if (assetsDir.empty()) return "";
    std::error_code ec;
    const fs::path page = fs::absolute(fs::path(assetsDir) / "parents.html", ec);
    if (ec || !fs::is_regular_file(page, ec)) return "";
    return page.lexically_normal().string();
}

std::string fileUrl(const std::string& absolutePath) {
    static const char* hex = "0123456789ABCDEF";
    std::string url = "file://";
    for (unsigned char c : absolutePath) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    return url;
}

HostLinks linksWithParentsPage(const std::string& pageUrl) {
    HostLinks links{kReleaseMoreAppsUrl, kReleaseRateUrl};
    if (!pageUrl.empty()) {
        if (links.moreApps.empty()) links.moreApps = pageUrl;
        if (links.rate.empty()) links.rate = pageUrl + "#contact";
    }
    return links;
}

HostLinks desktopLinks(const std::string& assetsDir) {
    const std::string page = parentsPage(assetsDir);
    return linksWithParentsPage(page.empty() ? "" : fileUrl(page));
}
