// DesktopLinks.cpp - the desktop links: the release's addresses, else the installed parents' page
// in the dialogs' language.
#include "host/desktop/DesktopLinks.h"

#include <filesystem>

#include "engine/core/FileRead.h"
#include "DesktopLinksConfig.h"

namespace fs = std::filesystem;

namespace {

// `name` in `assetsDir` as an absolute path, when it is a file there ("" otherwise).
std::string pageFile(const std::string& assetsDir, const std::string& name) {
    std::error_code ec;
    const fs::path page = fs::absolute(fs::path(assetsDir) / name, ec);
    if (ec || !fs::is_regular_file(page, ec)) return "";
    return page.lexically_normal().string();
}

// The assets' language list ("" when it cannot be read: English alone).
std::string readListFile(const std::string& assetsDir) {
    std::string text, why;
    const std::string path = (fs::path(assetsDir) / language::kListFile).string();
    return engine::readSmallFile(path, 64 * 1024, text, why) == engine::ReadResult::Good ? text : "";
}

// "parents.html" for the source language, "parents.de.html" for German.
std::string pageName(const std::string& code) {
    return code == language::kSource ? "parents.html" : "parents." + code + ".html";
}

}  // namespace

std::string parentsPage(const std::string& assetsDir, const std::string& language) {
    if (assetsDir.empty()) return "";
    // Only a code of the language list names a file: nothing else reaches the path.
    if (language != language::kSource) {
        for (const std::string& code : language::parseList(readListFile(assetsDir)))
            if (code == language) {
                if (std::string page = pageFile(assetsDir, pageName(code)); !page.empty()) return page;
                break;
            }
    }
    return pageFile(assetsDir, pageName(language::kSource));
}

std::vector<std::string> parentsPages(const std::string& assetsDir) {
    std::vector<std::string> pages;
    if (assetsDir.empty()) return pages;
    for (const std::string& code : language::parseList(readListFile(assetsDir)))
        if (std::string page = pageFile(assetsDir, pageName(code)); !page.empty()) pages.push_back(page);
    return pages;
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

HostLinks desktopLinks(const std::string& assetsDir, const std::string& language) {
    const std::string page = parentsPage(assetsDir, language);
    return linksWithParentsPage(page.empty() ? "" : fileUrl(page));
}
