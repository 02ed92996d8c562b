// Images through the system's decoders, as the image decoder decodes them (here in the test's
// own process, unconfined) and the shell reads its reply: pixels that come back as they went in,
// and images too large for a page refused from their header alone.
#include <gtest/gtest.h>

#include <string_view>

#include "shell/bridge/image_decoding.hpp"
#include "shell/gtk/images/decode.hpp"
#include "shell/gtk/images/images.hpp"

namespace keluna::shell::gtk {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

Result<bridge::Image> decode_image(const Bytes& data) {
    return bridge::decoding::read_reply(decode_to_reply(data));
}

bridge::Image gradient(std::uint32_t width, std::uint32_t height) {
    bridge::Image image{width, height, {}};
    for (std::uint32_t i = 0; i < width * height; ++i) {
        image.rgba.insert(
            image.rgba.end(),
            {static_cast<std::uint8_t>(i * 7), static_cast<std::uint8_t>(255 - i),
             static_cast<std::uint8_t>(i * 13), static_cast<std::uint8_t>(i % 2 != 0 ? 128 : 255)});
    }
    return image;
}

TEST(Images, PixelsComeBackAsTheyWentIn) {
    const bridge::Image image = gradient(5, 3);
    const auto decoded = decode_image(png_of(image));
    ASSERT_TRUE(decoded) << decoded.error().message;
    EXPECT_EQ(decoded.value(), image);
}

TEST(Images, DecodesWhatTheSystemReads) {
    const auto svg =
        decode_image(bytes_of(R"(<svg xmlns="http://www.w3.org/2000/svg" width="3" height="2">)"
                              R"(<rect width="3" height="2" fill="#00ff00"/></svg>)"));
    ASSERT_TRUE(svg) << svg.error().message;
    EXPECT_EQ(svg.value().width, 3U);
    EXPECT_EQ(svg.value().height, 2U);
    EXPECT_EQ(Bytes(svg.value().rgba.begin(), svg.value().rgba.begin() + 4),
              (Bytes{0, 255, 0, 255}));
}

TEST(Images, RefusesTooLargeAndUndecodableData) {
    // A PNG's signature, a header that declares 30000 × 30000 pixels, and the start of its
    // pixel data, cut short: the refusal comes from the size, read before any pixel is.
    const Bytes header = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00,
                          0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x75, 0x30,
                          0x00, 0x00, 0x75, 0x30, 0x08, 0x06, 0x00, 0x00, 0x00, 0x66,
                          0x27, 0xf8, 0xba, 0x00, 0x00, 0x03, 0xe8, 0x49, 0x44, 0x41,
                          0x54, 0x78, 0x9c, 0x63, 0x60, 0xa0, 0x0c, 0x00, 0x00};
    struct Case {
        std::string_view what;
        Bytes data;
        std::string_view refusal;
    };
    const Case cases[] = {
        {"a huge header", header, "an image has at most 4096 pixels each way"},
        {"too wide", png_of(gradient(4097, 1)), "an image has at most 4096 pixels each way"},
        {"too many pixels", png_of(bridge::Image{1100, 1000, Bytes(1100 * 1000 * 4)}),
         "an image has at most 1048576 pixels"},
        {"a huge drawing",
         bytes_of(R"(<svg xmlns="http://www.w3.org/2000/svg" width="100000" height="10"/>)"),
         "an image has at most 4096 pixels each way"},
        {"text", bytes_of("not an image at all"), "the data is no image this system reads"},
        // A format the system could decode, but whose decoder pages do not reach.
        {"an X pixmap",
         bytes_of("/* XPM */\nstatic char *i[] = {\"1 1 1 1\", \"a c #ff0000\", \"a\"};\n"),
         "the data is no image this system reads (PNG, JPEG, GIF, BMP, ICO or SVG)"},
        {"a truncated PNG", Bytes(header.begin(), header.begin() + 12),
         "the data is no image this system reads: "},
        {"nothing", {}, "the data is no image this system reads (PNG, JPEG, GIF, BMP, ICO or SVG)"},
    };
    for (const Case& c : cases) {
        const auto decoded = decode_image(c.data);
        ASSERT_FALSE(decoded) << c.what;
        EXPECT_EQ(decoded.error().message.substr(0, c.refusal.size()), c.refusal) << c.what;
    }
}

TEST(Images, TrayPixmapsAreArgbInNetworkOrder) {
    const bridge::Image image{2, 1, {255, 0, 0, 255, 0, 0, 255, 128}};
    EXPECT_EQ(argb_of(image), (Bytes{255, 255, 0, 0, 128, 0, 0, 255}));
}

}  // namespace
}  // namespace keluna::shell::gtk
