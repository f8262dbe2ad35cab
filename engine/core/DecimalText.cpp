// DecimalText.cpp - decimal numbers in the C locale: a strict syntax check, then the C library's
// correctly rounded strtod_l / strtof_l, and %g at rising precision for the shortest round trip.
#include "engine/core/DecimalText.h"

#include <locale.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace engine {

namespace {

// A handle on the C locale, made once and never changed (it holds nothing of a run).
locale_t cLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool equalsIgnoringCase(std::string_view a, const char* lower) {
    if (a.size() != std::strlen(lower)) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lower[i]) return false;
    }
    return true;
}

struct Checked {
    bool ok = false;
    bool special = false;        // inf or nan
    bool nonZeroDigit = false;   // a digit of the significand is not 0
};

Checked check(std::string_view t, DecimalSyntax syntax) {
    Checked out;
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '-' || (syntax.leadingPlus && t[i] == '+'))) ++i;
    const std::string_view rest = t.substr(i);
    if (syntax.infinityAndNan &&
        (equalsIgnoringCase(rest, "inf") || equalsIgnoringCase(rest, "infinity") || equalsIgnoringCase(rest, "nan"))) {
        out.ok = out.special = true;
        return out;
    }
    std::size_t digits = 0;
    for (; i < t.size() && isDigit(t[i]); ++i, ++digits) out.nonZeroDigit |= t[i] != '0';
    if (i < t.size() && t[i] == '.') {
        for (++i; i < t.size() && isDigit(t[i]); ++i, ++digits) out.nonZeroDigit |= t[i] != '0';
    }
    if (digits == 0) return out;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        std::size_t exponentDigits = 0;
        for (; i < t.size() && isDigit(t[i]); ++i) ++exponentDigits;
        if (exponentDigits == 0) return out;
    }
    out.ok = i == t.size();
    return out;
}

// strtod_l and strtof_l need a terminated string; numbers are short, so most fit on the stack.
template <typename T, typename Convert>
bool convert(std::string_view text, T& out, DecimalSyntax syntax, Convert strto) {
    const Checked c = check(text, syntax);
    if (!c.ok) return false;
    char small[64];
    std::string large;
    const char* s = small;
    if (text.size() < sizeof small) {
        std::memcpy(small, text.data(), text.size());
        small[text.size()] = '\0';
    } else {
        large.assign(text);
        s = large.c_str();
    }
    char* end = nullptr;
    const T v = strto(s, &end);
    if (end != s + text.size()) return false;
    if (!c.special && (std::isinf(v) || (v == 0 && c.nonZeroDigit))) return false;   // out of range
    out = v;
    return true;
}

}  // namespace

bool parseDecimal(std::string_view text, double& out, DecimalSyntax syntax) {
    return convert(text, out, syntax, [](const char* s, char** end) {
        locale_t c = cLocale();
        return c ? strtod_l(s, end, c) : strtod(s, end);
    });
}

bool parseDecimal(std::string_view text, float& out, DecimalSyntax syntax) {
    return convert(text, out, syntax, [](const char* s, char** end) {
        locale_t c = cLocale();
        return c ? strtof_l(s, end, c) : strtof(s, end);
    });
}

std::string shortestDecimal(float v) {
    if (std::isnan(v)) return std::signbit(v) ? "-nan" : "nan";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    char buf[48] = "";
    locale_t c = cLocale();
    locale_t before = c ? uselocale(c) : static_cast<locale_t>(nullptr);
    // Nine significant digits always read back as the same float; fewer often do.
    for (int precision = 1; precision <= 9; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*g", precision, static_cast<double>(v));
        float back = 0;
        if (parseDecimal(buf, back) && std::memcmp(&back, &v, sizeof v) == 0) break;
    }
    if (c) uselocale(before);
    return buf;
}

}  // namespace engine
