// Decimal text: what the reader takes and refuses in each syntax, exact round trips of floats
// through the shortest text, and the texts the store has always written.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "engine/core/DecimalText.h"

namespace {

using engine::DecimalSyntax;
using engine::parseDecimal;
using engine::shortestDecimal;

uint32_t bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

float fromBits(uint32_t u) {
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

TEST(DecimalText, ReadsDecimalNotationAndNothingElse) {
    const std::pair<const char*, double> read[] = {
        {"0", 0},       {"12", 12},      {"-4", -4},     {"3.5", 3.5},  {".5", 0.5},     {"5.", 5},
        {"1e2", 100},   {"1E2", 100},    {"1e+2", 100},  {"2.5e-1", 0.25}, {"007", 7},   {"-0", -0.0},
        {"0.914", 0.914}, {"1e-320", 1e-320},   // a subnormal double is still a number
    };
    for (const auto& [text, value] : read) {
        double d = -99;
        ASSERT_TRUE(parseDecimal(text, d)) << text;
        EXPECT_EQ(d, value) << text;
    }
    const char* refused[] = {"",     " 1",   "1 ",   "1,5",   "+1",    "--1",  "-",     ".",   "e5",   "1e",
                             "1e+",  "1.2.3", "0x10", "0x1p3", "1_000", "inf",  "nan",   "1e400", "1e-400",
                             "1f",   "١"};
    for (const char* text : refused) {
        double d = -99;
        EXPECT_FALSE(parseDecimal(text, d)) << text;
        EXPECT_EQ(d, -99) << text << ": a refused text leaves the value alone";
    }
}

TEST(DecimalText, TheSyntaxOptionsAddAPlusSignAndTheSpecialValues) {
    double d = 0;
    EXPECT_TRUE(parseDecimal("+5", d, {.leadingPlus = true}));
    EXPECT_EQ(d, 5);
    EXPECT_FALSE(parseDecimal("+-5", d, {.leadingPlus = true}));
    EXPECT_FALSE(parseDecimal("+inf", d, {.leadingPlus = true}));

    const DecimalSyntax special{.infinityAndNan = true};
    for (const char* text : {"inf", "INF", "Infinity", "-inf", "-infinity"}) {
        ASSERT_TRUE(parseDecimal(text, d, special)) << text;
        EXPECT_TRUE(std::isinf(d)) << text;
        EXPECT_EQ(d < 0, text[0] == '-') << text;
    }
    for (const char* text : {"nan", "NaN", "-nan"}) {
        ASSERT_TRUE(parseDecimal(text, d, special)) << text;
        EXPECT_TRUE(std::isnan(d)) << text;
    }
    for (const char* text : {"infin", "nan(1)", "in", "1e400"}) EXPECT_FALSE(parseDecimal(text, d, special)) << text;
}

TEST(DecimalText, AFloatIsRoundedOnceStraightFromTheDigits) {
    // 1.00000005960464477539062500000001 lies just above the midpoint of 1 and the float after it:
    // rounded to a double first it would land on the midpoint and then go down to 1.
    float f = 0;
    ASSERT_TRUE(parseDecimal("1.00000005960464477539062500000001", f));
    EXPECT_EQ(f, std::nextafter(1.0f, 2.0f));
    ASSERT_TRUE(parseDecimal("3.4028235e38", f));
    EXPECT_EQ(f, std::numeric_limits<float>::max());
    EXPECT_FALSE(parseDecimal("3.5e38", f));   // past the largest float
    ASSERT_TRUE(parseDecimal("1e-45", f));
    EXPECT_EQ(f, std::numeric_limits<float>::denorm_min());
    EXPECT_FALSE(parseDecimal("1e-50", f));    // would read as 0
    ASSERT_TRUE(parseDecimal("0e-50", f));
    EXPECT_EQ(f, 0.0f);
}

TEST(DecimalText, TheShortestTextOfAFloat) {
    const std::pair<float, const char*> cases[] = {
        {1.0f, "1"},          {0.914f, "0.914"},         {0.1f, "0.1"},   {-1234.5678f, "-1234.5677"},
        {1e20f, "1e+20"},     {0.0001f, "0.0001"},        {-0.0f, "-0"},   {0.0f, "0"},
        {std::numeric_limits<float>::max(), "3.4028235e+38"}, {std::numeric_limits<float>::denorm_min(), "1e-45"},
        {std::numeric_limits<float>::infinity(), "inf"},       {-std::numeric_limits<float>::infinity(), "-inf"},
        {std::numeric_limits<float>::quiet_NaN(), "nan"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(shortestDecimal(value), text) << text;
}

TEST(DecimalText, EveryFloatReadsBackBitForBit) {
    // A spread over the whole bit range (both signs, subnormals, every exponent), and the
    // neighbours of the values the game stores.
    auto roundTrip = [](float v) {
        const std::string text = shortestDecimal(v);
        float back = 0;
        ASSERT_TRUE(parseDecimal(text, back, {.infinityAndNan = true})) << text;
        ASSERT_EQ(bits(back), bits(v)) << text;
    };
    for (uint64_t u = 0; u <= 0xffffffffu; u += 65521) {
        const float v = fromBits(static_cast<uint32_t>(u));
        if (!std::isnan(v)) roundTrip(v);
    }
    for (float v : {0.914f, 1.0f, 0.1f, 0.0f}) {
        float below = v, above = v;
        for (int i = 0; i < 200; ++i) {
            below = std::nextafter(below, -1.0f);
            above = std::nextafter(above, 2.0f);
            roundTrip(below);
            roundTrip(above);
        }
    }
}

TEST(DecimalText, FewerDigitsThanTheShortestDoNotReadBack) {
    // The text is the shortest: with one significant digit less the value would change.
    for (float v : {0.914f, 1.0f / 3.0f, 3.14159274f, 123456.789f, 1e-40f, 7e22f}) {
        const std::string text = shortestDecimal(v);
        std::size_t digits = 0;
        for (char c : text) {
            if (c == 'e') break;
            if (c >= '0' && c <= '9') ++digits;
        }
        if (text.rfind("0.", 0) == 0)   // leading zeros of a fraction are not significant
            digits -= text.find_first_not_of("0.") - 1;
        if (digits <= 1) continue;
        char shorter[48];
        std::snprintf(shorter, sizeof shorter, "%.*g", static_cast<int>(digits - 1), static_cast<double>(v));
        float back = 0;
        ASSERT_TRUE(parseDecimal(shorter, back)) << shorter;
        EXPECT_NE(bits(back), bits(v)) << text << " vs " << shorter;
    }
}

}  // namespace
