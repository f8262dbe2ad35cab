// The twenty nail polishes a child picks from: each one plainly different from every other (a
// minimum CIEDE2000 distance), the classics among them, and every swatch picture showing the colour
// its number puts on the nail. Read from the painting step as built and from the swatch images.
#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/ImageCache.h"
#include "playareas/PlayArea_2.h"
#include "support/GameHarness.h"

namespace {

// ---- colour distance: sRGB (D65) to CIE Lab, then CIEDE2000

struct Lab {
    double L, a, b;
};

// Takes channels from 0 to 255 as doubles, so the mean of a block of pixels can go in unrounded.
// Dividing x and z by the white point makes 255, 255, 255 come out as x = y = z = 1, which is L
// 100 with a and b at 0.
Lab toLab(double r8, double g8, double b8) {
    // Undoes the sRGB curve. The straight piece near black covers channel values up to 10, since
    // 0.04045 * 255 is about 10.3.
    auto lin = [](double v) {
        v /= 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    const double r = lin(r8), g = lin(g8), b = lin(b8);
    const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
    const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883;
    // Near zero a straight line replaces the cube root. For black it gives 4/29, and 116 * 4/29 -
    // 16 makes L exactly 0.
    auto f = [](double t) {
        const double d = 6.0 / 29.0;
        return t > d * d * d ? std::cbrt(t) : t / (3 * d * d) + 4.0 / 29.0;
    };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

Lab toLab(engine::Color3B c) { return toLab(c.r, c.g, c.b); }

double deg(double rad) { return rad * 180.0 / M_PI; }
double rad(double deg) { return deg * M_PI / 180.0; }

double ciede2000(const Lab& p, const Lab& q) {
    const double c1 = std::hypot(p.a, p.b), c2 = std::hypot(q.a, q.b);
    const double cm7 = std::pow((c1 + c2) / 2, 7);
    // Near 0.5 for greys and near 0 for vivid colours; it stretches the a axis alone, so small
    // differences between near-greys weigh more.
    const double g = 0.5 * (1 - std::sqrt(cm7 / (cm7 + std::pow(25.0, 7))));
    const double a1 = (1 + g) * p.a, a2 = (1 + g) * q.a;
    const double c1p = std::hypot(a1, p.b), c2p = std::hypot(a2, q.b);
    // atan2 gives -180 to 180, while the mean hue below needs 0 to 360. A pure grey has no hue and
    // gets 0.
    auto hue = [](double b, double a) {
        if (a == 0 && b == 0) return 0.0;
        const double h = deg(std::atan2(b, a));
        return h < 0 ? h + 360 : h;
    };
    const double h1 = hue(p.b, a1), h2 = hue(q.b, a2);
    const double dL = q.L - p.L, dC = c2p - c1p;
    double dh = 0;
    // Takes the short way round the hue circle: from 350 to 10 the plain difference is -340, which
    // becomes 20. With a grey on either side the difference stays 0.
    if (c1p * c2p != 0) {
        dh = h2 - h1;
        if (dh > 180) dh -= 360;
        if (dh < -180) dh += 360;
    }
    const double dH = 2 * std::sqrt(c1p * c2p) * std::sin(rad(dh / 2));
    const double lm = (p.L + q.L) / 2, cm = (c1p + c2p) / 2;
    // If one colour is grey its hue is 0, so the plain sum is already the other colour's hue and
    // must not be halved.
    double hm = h1 + h2;
    // The mean must lie on the shorter arc: 350 and 20 differ by 330, so it is (370 - 360) / 2 =
    // 5, not 185.
    if (c1p * c2p != 0) hm = std::abs(h1 - h2) <= 180 ? (h1 + h2) / 2 : (h1 + h2 + (h1 + h2 < 360 ? 360 : -360)) / 2;
    const double t = 1 - 0.17 * std::cos(rad(hm - 30)) + 0.24 * std::cos(rad(2 * hm)) +
                     0.32 * std::cos(rad(3 * hm + 6)) - 0.20 * std::cos(rad(4 * hm - 63));
    const double dTheta = 30 * std::exp(-std::pow((hm - 275) / 25, 2));
    const double rc = 2 * std::sqrt(std::pow(cm, 7) / (std::pow(cm, 7) + std::pow(25.0, 7)));
    const double sl = 1 + 0.015 * (lm - 50) * (lm - 50) / std::sqrt(20 + (lm - 50) * (lm - 50));
    const double sc = 1 + 0.045 * cm, sh = 1 + 0.015 * cm * t;
    // Ties chroma and hue differences together around hue 275, the blues; far from there dTheta
    // falls to almost 0 and the term vanishes.
    const double rt = -std::sin(rad(2 * dTheta)) * rc;
    return std::sqrt(std::pow(dL / sl, 2) + std::pow(dC / sc, 2) + std::pow(dH / sh, 2) + rt * (dC / sc) * (dH / sh));
}

TEST(NailColourDistance, MatchesPublishedCiede2000Pairs) {
    // from Sharma, Wu and Dalal's test data for CIEDE2000
    const struct {
        Lab p, q;
        double de;
    } kPairs[] = {
        {{50, 2.6772, -79.7751}, {50, 0, -82.7485}, 2.0425},
        {{50, -1.3802, -84.2814}, {50, 0, -82.7485}, 1.0000},
        {{50, 2.5, 0}, {73, 25, -18}, 27.1492},
        {{50, 0, 0}, {50, -1, 2}, 2.3669},
        {{2.0776, 0.0795, -1.135}, {0.9033, -0.0636, -0.5514}, 0.9082},
    };
    // The expected values have four decimals, hence the tolerance. The pair with 50, 0, 0 takes
    // the grey path, where the chroma product is 0.
    for (const auto& c : kPairs) EXPECT_NEAR(ciede2000(c.p, c.q), c.de, 1e-4);
}

// ---- the table and the pictures

// The body of a swatch's bottle, right of its shine: the mean of a 5 x 5 block.
struct Sample {
    // Stays false if the picture is not found, cannot be loaded or has another size; the colour is
    // then plain black and must not be compared.
    bool ok = false;
    double r = 0, g = 0, b = 0;
};

Sample swatchBody(const std::string& file) {
    Sample s;
    const std::string path = engine::images().resolve(file);
    SDL_Surface* loaded = path.empty() ? nullptr : IMG_Load(path.c_str());
    if (!loaded) return s;
    // RGBA32 fixes the byte order as red, green, blue, alpha on any machine, which the px indexes
    // below rely on.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) return s;
    // The sampled block has fixed coordinates, so the size check also keeps the reads inside the
    // picture.
    if (rgba->w == 56 && rgba->h == 56) {
        for (int y = 35; y < 40; ++y)
            for (int x = 28; x < 33; ++x) {
                // Rows are stepped by pitch, in bytes, because a surface may pad its rows beyond 4
                // * w.
                const auto* px = static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch + 4 * x;
                s.r += px[0] / 25.0;
                s.g += px[1] / 25.0;
                s.b += px[2] / 25.0;
            }
        s.ok = true;
    }
    SDL_FreeSurface(rgba);
    return s;
}

class NailColours : public ::testing::Test {
protected:
    void SetUp() override {
        l = h.start<PlayArea_2>();
        ASSERT_NE(l, nullptr);
    }
    GameHarness h;
    PlayArea_2* l = nullptr;
};

// Below about 10 two polishes start to look alike on a small nail; the table keeps well clear.
constexpr double kMinDistance = 12.0;

TEST_F(NailColours, TwentyPolishesAllPlainlyApartAndTheBareNailWhite) {
    EXPECT_EQ(l->nail_colors[0], (engine::Color3B{255, 255, 255})) << "index 0 leaves the nail untinted";
    double closest = 1e9;
    int ci = 0, cj = 0;
    // Starts at 1 because index 0 is the untinted nail, whose white may lie close to a white
    // polish.
    for (int i = 1; i <= 20; ++i)
        for (int j = i + 1; j <= 20; ++j) {
            const double d = ciede2000(toLab(l->nail_colors[i]), toLab(l->nail_colors[j]));
            if (d < closest) closest = d, ci = i, cj = j;
        }
    EXPECT_GE(closest, kMinDistance) << "colours " << ci << " and " << cj << " are only " << closest << " apart";
}

TEST_F(NailColours, TheClassicsAreAmongThem) {
    const struct {
        const char* name;
        engine::Color3B look;
    } kClassics[] = {
        {"red", {220, 20, 40}},  {"white", {255, 255, 255}}, {"black", {20, 20, 20}},   {"gold", {212, 175, 55}},
        {"pink", {255, 105, 180}}, {"navy", {20, 30, 100}},  {"nude", {225, 175, 145}},
    };
    for (const auto& c : kClassics) {
        double best = 1e9;
        // Index 0 is left out here too, so white has to be found among the polishes themselves.
        for (int i = 1; i <= 20; ++i) best = std::min(best, ciede2000(toLab(c.look), toLab(l->nail_colors[i])));
        EXPECT_LE(best, 9.0) << "no polish looks " << c.name;
    }
}

TEST_F(NailColours, EverySwatchPictureShowsTheColourOfItsNumber) {
    std::vector<Lab> shown;
    for (int i = 0; i < 8; ++i) {
        // Stops the test before the inner loop could index past a shorter row.
        ASSERT_EQ(l->swatches[static_cast<std::size_t>(i)].size(), 20u) << "texture " << i + 1;
        for (int j = 0; j < 20; ++j) {
            SCOPED_TRACE("texture " + std::to_string(i + 1) + ", swatch " + std::to_string(j + 1));
            const std::string file = l->swatches[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)]->getFile();
            const Sample s = swatchBody(file);
            ASSERT_TRUE(s.ok) << file << " missing or not 56 x 56";
            const Lab lab = toLab(s.r, s.g, s.b);
            // Swatches count from 0 and colours from 1: swatch 0 must show nail_colors[1].
            EXPECT_LE(ciede2000(lab, toLab(l->nail_colors[j + 1])), 4.0) << file;
            if (i == 0) shown.push_back(lab);
        }
    }
    // A picture may be up to 4 off its table colour, so two pictures can be closer than their
    // table entries; they are compared with each other here, with a floor of 12 - 2 = 10.
    for (std::size_t a = 0; a < shown.size(); ++a)
        for (std::size_t b = a + 1; b < shown.size(); ++b)
            EXPECT_GE(ciede2000(shown[a], shown[b]), kMinDistance - 2) << "swatches " << a + 1 << " and " << b + 1;
}

}  // namespace
