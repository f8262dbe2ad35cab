// Platform.cpp - the platform services' slots.
#include "engine/core/Platform.h"

#include "engine/core/Log.h"

namespace engine {

void Platform::openUrl(const std::string& url) {
    if (!url_) {
        ENGINE_WARN("no URL opener installed; not opening %s", url.c_str());
        return;
    }
    url_->open(url);
}

}  // namespace engine
