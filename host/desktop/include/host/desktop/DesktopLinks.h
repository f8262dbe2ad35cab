// DesktopLinks.h - where the desktop game's two links go: the title screen's more-apps button and
// the rating prompt's "rate" (both behind the grown-ups' gate).
//
// A release points them where it likes when it is configured (-DVELTROMA_MORE_APPS_URL=...,
// -DVELTROMA_RATE_URL=...). Otherwise both open the page for parents that is installed with the
// game's assets ("parents.html": who made the game, that it sends nothing, its licence, how to
// reach the makers), "rate" at its part about reaching the makers. The page is there in English and
// in every language the dialogs have ("parents.de.html"); the links lead to the one of the
// dialogs' language (DesktopHostOptions::assetsDir). A link whose page is missing is left empty, so
// nothing dead is ever opened.
#pragma once

#include <string>
#include <vector>

#include "core/HostActivity.h"
#include "core/Language.h"

// The links for a game whose assets are in `assetsDir`, to the parents' page in `language` (a code
// of the language list, "de").
HostLinks desktopLinks(const std::string& assetsDir, const std::string& language = language::kSource);
// The release's links, the ones it left empty going to the parents' page at `pageUrl` ("" none).
HostLinks linksWithParentsPage(const std::string& pageUrl);

// The parents' page in `assetsDir` in `language`, the English one when that language has none
// ("" when there is no page at all).
std::string parentsPage(const std::string& assetsDir, const std::string& language = language::kSource);

// Every parents' page in `assetsDir`: the English one and one for each language of the assets'
// language list that has its page (the files the URL opener may open).
std::vector<std::string> parentsPages(const std::string& assetsDir);

// "file://" and the absolute path, percent-encoded (every byte but letters, digits, "-._~/").
std::string fileUrl(const std::string& absolutePath);
