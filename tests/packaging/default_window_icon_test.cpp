#include "app/default_window_icon.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace {

struct Rgba {
    int r, g, b, a;
};

constexpr int kSize = 32;

Rgba pixel_at(int x, int y) {
    const auto pixels = keluna::default_window_icon_rgba();
    const auto i = static_cast<std::size_t>((y * kSize + x) * 4);
    return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
}

// Reads the #RRGGBB value of `attribute` on the element with `id` in the icon's SVG source,
// so the checks follow the drawing rather than repeating its colours.
Rgba svg_colour(const std::string& id, const std::string& attribute) {
    std::ifstream in(KELUNA_ICON_SVG);
    std::stringstream text;
    text << in.rdbuf();
    const std::regex element("<[a-z]+ id=\"" + id + "\"[^>]*\\b" + attribute +
                             "=\"#([0-9A-Fa-f]{6})\"");
    std::smatch match;
    const std::string svg = text.str();
    if (!std::regex_search(svg, match, element)) {
        ADD_FAILURE() << "no " << attribute << " colour on #" << id << " in " << KELUNA_ICON_SVG;
        return {};
    }
    const auto value = std::stoi(match[1].str(), nullptr, 16);
    return {(value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF, 255};
}

std::string describe(const Rgba& c) {
    std::ostringstream out;
    out << "rgba(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
    return out.str();
}

TEST(DefaultWindowIcon, IsThirtyTwoSquareRgba) {
    const auto pixels = keluna::default_window_icon_rgba();
    static_assert(decltype(pixels)::extent == 4096);
    EXPECT_EQ(pixels.size_bytes(), 4096u);
    EXPECT_NE(pixels.data(), nullptr);
}

TEST(DefaultWindowIcon, RoundedCornersAreTransparent) {
    const int corners[][2] = {{0, 0}, {kSize - 1, 0}, {0, kSize - 1}, {kSize - 1, kSize - 1}};
    for (const auto& [x, y] : corners) {
        EXPECT_EQ(pixel_at(x, y).a, 0) << "corner " << x << "," << y;
    }
}

// Pixels well inside one shape of the drawing carry that shape's colour, fully opaque.
// (16,7) and (7,16) sit on different shapes, so a transposed or column-major copy fails,
// and the distinct channels of each colour catch a swapped channel order.
TEST(DefaultWindowIcon, OpaquePixelsMatchTheDrawing) {
    struct Case {
        int x, y;
        const char* id;
        const char* attribute;
    };
    const Case cases[] = {
        {16, 16, "mark", "stroke"},  // the centre lies on the K
        {16, 7, "header", "fill"},   // between the two rings
        {7, 16, "page", "fill"},     // left of the K's stem
        {6, 24, "page", "fill"},     // near the bottom-left corner
        {24, 26, "page", "fill"},    // right of the K's leg
    };
    for (const auto& c : cases) {
        const Rgba want = svg_colour(c.id, c.attribute);
        const Rgba got = pixel_at(c.x, c.y);
        EXPECT_TRUE(got.r == want.r && got.g == want.g && got.b == want.b && got.a == 255)
            << "pixel " << c.x << "," << c.y << " is " << describe(got) << ", #" << c.id << " is "
            << describe(want);
    }
}

// Anti-aliased edges keep the shape's colour with a partial alpha: the bytes are straight,
// not premultiplied (which would darken them towards black).
TEST(DefaultWindowIcon, EdgePixelsHaveStraightAlpha) {
    const Rgba page = svg_colour("page", "fill");
    int edge_pixels = 0;
    for (int y = 24; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const Rgba p = pixel_at(x, y);
            if (p.a < 64 || p.a == 255) {
                continue;  // at very low alpha the colour is too coarsely rounded to compare
            }
            ++edge_pixels;
            EXPECT_LE(std::abs(p.r - page.r) + std::abs(p.g - page.g) + std::abs(p.b - page.b), 6)
                << "pixel " << x << "," << y << " is " << describe(p);
        }
    }
    EXPECT_GT(edge_pixels, 0) << "no anti-aliased edge in the bottom rows";
}

}  // namespace
