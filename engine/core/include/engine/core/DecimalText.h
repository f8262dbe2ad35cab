// DecimalText.h - numbers as decimal text, read and written the same way on every platform and in
// every locale (the store file, the particle definitions, the replay scripts).
//
// The standard library's floating-point from_chars and to_chars are not in every C++ library the
// engine is built with, and strtod and printf follow the process's locale (a German one reads
// "0,5"); these go through the C locale whatever the process has set.
#pragma once

#include <string>
#include <string_view>

namespace engine {

// What a number may look like besides [-] digits [. digits] [e|E [+|-] digits] (with a digit
// before or after the point: "5.", ".5"). Hexadecimal is never read.
struct DecimalSyntax {
    bool leadingPlus = false;      // "+5"
    bool infinityAndNan = false;   // "inf", "infinity", "nan" in any case, with a sign or not
};

// Reads the whole of `text` as the nearest double (or float: rounded once, straight to a float).
// False, with `out` untouched, for anything else: a space, a second number, or a value out of the
// type's range (too large, or so small that it would read as 0 although its digits are not all 0).
bool parseDecimal(std::string_view text, double& out, DecimalSyntax syntax = {});
bool parseDecimal(std::string_view text, float& out, DecimalSyntax syntax = {});

// The shortest text (at most 9 significant digits) that parseDecimal reads back as exactly `v`: "1",
// "0.914", "1e-45", "3.4028235e+38", "-0", "inf", "nan".
std::string shortestDecimal(float v);

}  // namespace engine
