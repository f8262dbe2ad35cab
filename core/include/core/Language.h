// Language.h - the language of the grown-ups' words (the host's dialogs, cards and gate).
//
// The words are pictures: English under their own names, every other language the asset build
// drew under "lang/<code>/" with the list of codes in "lang/languages.txt". A host hands in the
// user's languages in order of preference, and the first one the game has wins, English when none
// does: the desktop passes its locale (DesktopLocale.h), a browser navigator.languages.
//
//   chooseLanguage({"de_AT.UTF-8"}, {"en", "de", "es", "fr"})    -> "de"
//   chooseLanguage({"it-IT", "fr-CA", "en"}, shipped)           -> "fr"
//   localisedFile("de", "host_text_leave.png")                  -> "lang/de/host_text_leave.png"
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace language {

// The language of the words under their own names, and the one chosen when nothing else fits.
inline constexpr const char* kSource = "en";
// The list of languages the asset build drew, one code a line.
inline constexpr const char* kListFile = "lang/languages.txt";

// Both spellings of a language are understood, in any case: locale names ("de_AT.UTF-8",
// "sr_RS@latin", codeset and modifier ignored) and language tags ("de-AT", "zh-Hant-TW"). Each
// wanted entry is tried whole, then with its last part dropped, and so on ("zh-Hant-TW", "zh-Hant",
// "zh"), before the next entry; "C", "POSIX" and "*" name no language. The result is the entry of
// `shipped` as it is written there.
std::string chooseLanguage(const std::vector<std::string>& wanted, const std::vector<std::string>& shipped);

// "de_AT.UTF-8" -> "de-at": lower case, "-" between the parts, no codeset or modifier; "" for the
// entries that name no language.
std::string normalise(std::string_view name);

// The codes of a language list file: one a line, blank lines and "#" comments skipped. The source
// language is always in the result, first.
std::vector<std::string> parseList(std::string_view text);

// The picture `file` in `code`: the file itself for the source language.
std::string localisedFile(const std::string& code, const std::string& file);

}  // namespace language
