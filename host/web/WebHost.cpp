// WebHost.cpp - the desktop host with a page's ways of sharing, linking and leaving.
#include "host/web/WebHost.h"

#include <functional>
#include <memory>
#include <string>

#include "core/HostActivity.h"
#include "host/desktop/DesktopHost.h"
#include "host/desktop/DesktopLinks.h"

extern "C" {
// web_host.js: hands the file on; calls fn(arg, handedOn, how) with how 0 = downloaded, 1 = a share
// sheet showed it.
void host_web_share(const char* path, const char* name, void (*fn)(void*, int, int), void* arg);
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

}  // namespace

void installWebHost(const WebHostOptions& web) {
    DesktopHostOptions options;
    options.banner = false;
    options.keepAnalytics = false;
    options.share = shareFromPage;
    options.quit = web.leave ? web.leave : [] {};
    installDesktopHost(options);
    Host::setLinks(linksWithParentsPage(web.parentsPage));
}
