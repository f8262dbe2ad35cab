// WebHost.cpp - the desktop host with a page's ways of sharing, linking and leaving.
#include "host/web/WebHost.h"

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/HostActivity.h"
#include "core/Language.h"
#include "host/desktop/DesktopHost.h"
#include "host/desktop/DesktopLinks.h"

extern "C" {
// web_host.js: hands the file on; calls fn(arg, handedOn, how) with how 0 = downloaded, 1 = a share
// sheet showed it.
void host_web_share(const char* path, const char* name, void (*fn)(void*, int, int), void* arg);
// The browser's languages in order of preference, one a line (the caller frees the text).
char* host_web_languages();
}

namespace {

void shareFromPage(const std::string& path, const std::string& name, DesktopHostOptions::ShareDone done) {
    auto* pending = new DesktopHostOptions::ShareDone(std::move(done));
    host_web_share(
        path.c_str(), name.c_str(),
        [](void* arg, int handedOn, int how) {
            std::unique_ptr<DesktopHostOptions::ShareDone> fn(static_cast<DesktopHostOptions::ShareDone*>(arg));
            (*fn)(handedOn != 0, how == 1 ? "" : "Downloads");
        },
        pending);
}

// The browser's list of languages (navigator.languages, or navigator.language alone).
std::vector<std::string> browserLanguages() {
    std::vector<std::string> out;
    char* text = host_web_languages();
    if (!text) return out;
    std::string line;
    for (const char* p = text;; ++p) {
        if (*p == '\n' || *p == '\0') {
            if (!line.empty()) out.push_back(line);
            line.clear();
            if (*p == '\0') break;
        } else {
            line += *p;
        }
    }
    std::free(text);
    return out;
}

}  // namespace

void installWebHost(const WebHostOptions& web) {
    DesktopHostOptions options;
    options.banner = false;
    options.keepAnalytics = false;
    options.share = shareFromPage;
    options.quit = web.leave ? web.leave : [] {};
    // The words of the dialogs in the first of the browser's languages the game has, as the
    // desktop chooses from its locale.
    options.languages = browserLanguages();
    installDesktopHost(options);
    // The parents' pages are files of the page's own folder, one in each language of the dialogs.
    const std::string code = desktop_host::language();
    Host::setLinks(linksWithParentsPage(code == language::kSource ? "parents.html" : "parents." + code + ".html"));
}
