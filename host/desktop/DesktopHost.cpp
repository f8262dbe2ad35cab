// The desktop host: first cut, installs nothing yet (the dialogs follow).
#include "host/desktop/DesktopHost.h"

void installDesktopHost(const DesktopHostOptions&) {}

namespace desktop_host {
engine::Node* overlay() { return nullptr; }
std::string openDialog() { return ""; }
bool spinnerShown() { return false; }
bool bannerShown() { return false; }
std::string picturesDir() { return ""; }
std::string lastSavedPicture() { return ""; }
std::string gateAnswer() { return ""; }
void uninstall() {}
}  // namespace desktop_host
