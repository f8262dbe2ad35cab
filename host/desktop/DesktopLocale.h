// DesktopLocale.h - the languages a desktop user reads, from the locale in the environment.
//
// Read as gettext reads them: the locale of messages is the first of LC_ALL, LC_MESSAGES and LANG
// that is set and not empty; when that is "C" or "POSIX" (or none is set) the words stay in the
// source language and LANGUAGE is not looked at, so `LC_ALL=C veltroma` shows English whatever
// the desktop's list says. Otherwise LANGUAGE, a list separated by ":" ("de_AT:de:en"), comes
// first and the locale of messages after it, so a list of languages the game does not have still
// ends at the desktop's own language.
#pragma once

#include <functional>
#include <string>
#include <vector>

// The user's languages in order of preference, for language::chooseLanguage. `getenv` reads one
// variable (nullptr when it is not set).
std::vector<std::string> localeLanguages(const std::function<const char*(const char*)>& getenv);
// The same from the process environment.
std::vector<std::string> localeLanguages();
