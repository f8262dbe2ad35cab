// WebHost.h - the host activity of the game in a browser: the desktop host's overlay (exit dialog,
// spinner, "Saved" card, the grown-ups' gate before every link, the rating prompt; no banner), with
// what a page does in place of the desktop's files and programs.
//
//   - sharing a picture downloads it as veltroma-YYYYmmdd-HHMMSS.png (the "Saved" card names the
//     downloads), or offers the system's share sheet where the browser has one for files;
//   - links open, once the gate is passed, in a new tab that cannot reach back into the game's page;
//     with no addresses of the release's own they go to the parents' page beside the game's page,
//     in the dialogs' language ("parents.html", "parents.de.html");
//   - the analytics stand-in keeps nothing; nothing is ever sent: no request leaves the page's origin;
//   - the exit dialog's "yes" leaves the page as the back button would, once the store is kept.
#pragma once

#include <functional>
#include <string>

struct WebHostOptions {
    // Leaves the page (the backend's leavePage); called after the exit dialog's "yes" has flushed
    // the store.
    std::function<void()> leave;
};

// Installs it in the current game context, after the engine's URL opener is in place (the gate
// goes in front of it).
void installWebHost(const WebHostOptions& options);
