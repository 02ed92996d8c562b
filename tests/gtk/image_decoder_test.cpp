// The image decoder as the shell runs it: the real decoder program, started from a GLib main
// loop, with hostile images that a page could send (an SVG whose filter never ends, an SVG that
// declares one pixel and holds a vast image, an SVG that holds images of formats pages must not
// reach), many at once, and the confinement the decoder puts on itself.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <gio/gio.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/gtk/images/decoder.hpp"
#include "shell/gtk/images/images.hpp"
#include "shell/gtk/images/sandbox.hpp"

namespace keluna::shell::gtk {
namespace {

namespace decoding = bridge::decoding;
using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

Bytes bytes_of(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

std::string base64(const Bytes& data) {
    g_autofree char* text = g_base64_encode(data.data(), data.size());
    return text;
}

// An SVG of `side` pixels that shows the image `data` of the MIME type over all of it.
Bytes svg_showing(std::string_view type, const Bytes& data, int side) {
    const std::string size = std::to_string(side);
    return bytes_of(R"(<svg xmlns="http://www.w3.org/2000/svg" )"
                    R"(xmlns:xlink="http://www.w3.org/1999/xlink" width=")" +
                    size + "\" height=\"" + size + "\"><image width=\"" + size + "\" height=\"" +
                    size + "\" xlink:href=\"data:" + std::string(type) + ";base64," + base64(data) +
                    "\"/></svg>");
}

// An SVG of 1024 × 1024 pixels whose filter runs for as long as its octaves say.
Bytes turbulence(int octaves) {
    return bytes_of(
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="1024" height="1024">)"
        R"(<filter id="f"><feTurbulence baseFrequency="0.01" numOctaves=")" +
        std::to_string(octaves) +
        R"svg("/></filter><rect width="1024" height="1024" filter="url(#f)"/></svg>)svg");
}

// A red TGA of 2 × 2 pixels: a format the system reads, and pages must not reach.
Bytes red_targa() {
    Bytes tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 32, 8};
    for (int i = 0; i < 4; ++i) {
        tga.insert(tga.end(), {0, 0, 255, 255});  // blue, green, red, alpha
    }
    return tga;
}

Bytes png_chunk(std::string_view kind, const Bytes& data) {
    Bytes chunk;
    const auto put32 = [&chunk](std::uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            chunk.push_back(static_cast<std::uint8_t>(value >> shift));
        }
    };
    put32(static_cast<std::uint32_t>(data.size()));
    Bytes checked(kind.begin(), kind.end());
    checked.insert(checked.end(), data.begin(), data.end());
    chunk.insert(chunk.end(), checked.begin(), checked.end());
    // The PNG's CRC-32 (GLib has none to offer).
    std::uint32_t crc = 0xffffffff;
    for (std::uint8_t byte : checked) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xedb88320 & (0 - (crc & 1)));
        }
    }
    put32(crc ^ 0xffffffff);
    return chunk;
}

// A one-bit grey PNG of side × side black pixels: a few tens of KB that decode to 3 bytes a
// pixel.
Bytes vast_png(std::uint32_t side) {
    const std::size_t row = 1 + (side + 7) / 8;
    g_autoptr(GZlibCompressor) compressor = g_zlib_compressor_new(G_ZLIB_COMPRESSOR_FORMAT_ZLIB, 9);
    const Bytes rows(row * side, 0);
    Bytes compressed(rows.size() / 500 + 4096);
    gsize read = 0;
    gsize written = 0;
    g_autoptr(GError) error = nullptr;
    const GConverterResult result =
        g_converter_convert(G_CONVERTER(compressor), rows.data(), rows.size(), compressed.data(),
                            compressed.size(), G_CONVERTER_INPUT_AT_END, &read, &written, &error);
    EXPECT_EQ(result, G_CONVERTER_FINISHED) << (error != nullptr ? error->message : "");
    compressed.resize(written);
    Bytes header(13, 0);
    for (int i = 0; i < 4; ++i) {
        header[i] = header[4 + i] = static_cast<std::uint8_t>(side >> (24 - 8 * i));
    }
    header[8] = 1;  // one bit, grey
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    for (const Bytes& chunk :
         {png_chunk("IHDR", header), png_chunk("IDAT", compressed), png_chunk("IEND", {})}) {
        png.insert(png.end(), chunk.begin(), chunk.end());
    }
    return png;
}

// The image decoder's processes that run now: children of this process.
int decoders_running() {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line) || line.find("(keluna-image-de)") == std::string::npos) {
            continue;
        }
        // After the name: the state, then the parent's id.
        const std::string after = line.substr(line.rfind(')') + 4);
        if (std::stoi(after) == ::getpid()) {
            ++count;
        }
    }
    return count;
}

class ImageDecoderTest : public ::testing::Test {
protected:
    static decoding::Limits quick() {
        decoding::Limits limits;
        limits.wall_time = 3000ms;
        limits.cpu_time = 1s;
        return limits;
    }

    // Runs the main loop until the decode's outcome is told.
    static Result<bridge::Image> decode(ImageDecoder& decoder, Bytes data) {
        std::optional<Result<bridge::Image>> outcome;
        const auto handle =
            decoder.decode(std::move(data), [&](Result<bridge::Image> image) { outcome = image; });
        while (!outcome) {
            g_main_context_iteration(nullptr, TRUE);
        }
        return *outcome;
    }

    ImageDecoder decoder_{KELUNA_IMAGE_DECODER, quick()};
};

TEST_F(ImageDecoderTest, DecodesTheWebsFormats) {
    const bridge::Image image{2, 1, {255, 0, 0, 255, 0, 128, 255, 64}};
    const auto png = decode(decoder_, png_of(image));
    ASSERT_TRUE(png) << png.error().message;
    EXPECT_EQ(png.value(), image);

    // Text in the drawing is drawn: the decoder has its fonts open before it is confined.
    const auto svg = decode(
        decoder_, bytes_of(R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="20">)"
                           R"(<text x="0" y="18" font-size="20">42</text></svg>)"));
    ASSERT_TRUE(svg) << svg.error().message;
    std::size_t drawn = 0;
    for (std::size_t at = 3; at < svg->rgba.size(); at += 4) {
        drawn += svg->rgba[at] != 0 ? 1 : 0;
    }
    EXPECT_GT(drawn, 40U);
}

TEST_F(ImageDecoderTest, RefusesHostileImages) {
    const struct {
        std::string_view what;
        Bytes data;
        std::string_view refusal;
    } cases[] = {
        // The window froze for minutes; now the decoder's time runs out.
        {"an SVG whose filter never ends", turbulence(100000), decoding::kTookTooLong},
        // The shell grew by gigabytes; now the decoder's memory runs out, long before.
        {"a vast PNG inside an SVG of one pixel", svg_showing("image/png", vast_png(16384), 1),
         decoding::kNeedsTooMuchMemory},
        {"a TGA", red_targa(),
         "the data is no image this system reads (PNG, JPEG, GIF, BMP, ICO or SVG)"},
        {"text", bytes_of("not an image"),
         "the data is no image this system reads (PNG, JPEG, GIF, BMP, ICO or SVG)"},
        {"a PNG over the bounds", png_of(bridge::Image{4097, 1, Bytes(4097 * 4)}),
         "an image has at most 4096 pixels each way"},
    };
    for (const auto& c : cases) {
        const auto decoded = decode(decoder_, c.data);
        ASSERT_FALSE(decoded) << c.what;
        EXPECT_EQ(decoded.error().message, c.refusal) << c.what;
    }
}

TEST_F(ImageDecoderTest, AnSvgReachesNoOtherDecoders) {
    // An X pixmap and a TGA inside an SVG: the system has their decoders, the decoder does not.
    const Bytes xpm =
        bytes_of("/* XPM */\nstatic char *i[] = {\"2 2 1 1\", \"a c #00ff00\", \"aa\", \"aa\"};\n");
    for (const Bytes& svg :
         {svg_showing("image/x-tga", red_targa(), 2), svg_showing("image/x-xpixmap", xpm, 2)}) {
        const auto decoded = decode(decoder_, svg);
        ASSERT_TRUE(decoded) << decoded.error().message;
        EXPECT_EQ(decoded->rgba, Bytes(2 * 2 * 4, 0));
    }
    // The same SVG with a PNG inside shows it.
    const auto shown = decode(
        decoder_, svg_showing("image/png", png_of(bridge::Image{1, 1, {255, 0, 0, 255}}), 2));
    ASSERT_TRUE(shown) << shown.error().message;
    EXPECT_EQ(Bytes(shown->rgba.begin(), shown->rgba.begin() + 4), (Bytes{255, 0, 0, 255}));
}

TEST_F(ImageDecoderTest, ManyAtOnceAreBoundedAndAbandonedOnesEnd) {
    decoding::Limits slow;
    slow.wall_time = 60s;
    slow.cpu_time = 60s;
    ImageDecoder decoder(KELUNA_IMAGE_DECODER, slow);
    std::vector<std::string> refusals;
    std::vector<std::unique_ptr<decoding::Decoding>> handles;
    for (int i = 0; i < 12; ++i) {
        handles.push_back(decoder.decode(turbulence(100000), [&](Result<bridge::Image> image) {
            refusals.push_back(image ? "an image" : image.error().message);
        }));
    }
    EXPECT_EQ(decoder.running(), decoding::kMaxRunning);
    EXPECT_EQ(decoder.waiting(), decoding::kMaxWaiting);
    while (refusals.size() < 2) {
        g_main_context_iteration(nullptr, TRUE);
    }
    EXPECT_EQ(refusals, std::vector<std::string>(2, std::string(decoding::kTooManyAtOnce)));
    EXPECT_EQ(decoders_running(), 2);

    // The page went: its decoders are killed, the waiting ones never start, nothing is told.
    handles.clear();
    EXPECT_EQ(decoder.running(), 0U);
    EXPECT_EQ(decoder.waiting(), 0U);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (decoders_running() != 0 && std::chrono::steady_clock::now() < deadline) {
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(10000);
    }
    EXPECT_EQ(decoders_running(), 0);
    EXPECT_EQ(refusals.size(), 2U);
}

TEST_F(ImageDecoderTest, AMissingDecoderIsARefusal) {
    ImageDecoder missing("/nonexistent/keluna-image-decoder", quick());
    const auto decoded = decode(missing, png_of(bridge::Image{1, 1, {1, 2, 3, 4}}));
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error().message.rfind("the image decoder could not be started: ", 0), 0U)
        << decoded.error().message;
}

// What a decoder taken over by its data could try, once confined: each probe's exit status
// names the first that was not refused.
TEST(ImageDecoderSandbox, NoFilesNoNetworkNoProcessesBoundedMemory) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto probe = [] {
        decoding::Limits limits;
        limits.memory_bytes = std::size_t{64} * 1024 * 1024;
        limits.cpu_time = 5s;
        if (!confine_decoder(limits)) {
            ::_exit(10);
        }
        if (::open("/etc/hostname", O_RDONLY) >= 0 || errno != EPERM) {
            ::_exit(11);
        }
        if (::socket(AF_INET, SOCK_STREAM, 0) >= 0 || ::socket(AF_UNIX, SOCK_STREAM, 0) >= 0) {
            ::_exit(12);
        }
        if (::fork() >= 0) {
            ::_exit(13);
        }
        char* const argv[] = {const_cast<char*>("/bin/true"), nullptr};
        if (::execv("/bin/true", argv) == 0 || ::kill(::getppid(), 0) == 0) {
            ::_exit(14);
        }
        const rlimit more{RLIM_INFINITY, RLIM_INFINITY};
        if (::setrlimit(RLIMIT_AS, &more) == 0) {
            ::_exit(15);
        }
        // Memory within the bound is there; beyond it, none.
        if (::mmap(nullptr, std::size_t{32} << 20, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) == MAP_FAILED) {
            ::_exit(16);
        }
        if (::mmap(nullptr, std::size_t{64} << 20, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) != MAP_FAILED) {
            ::_exit(17);
        }
        // Writing to what it holds, and raising a signal at itself, still work.
        if (::write(STDERR_FILENO, "", 0) != 0) {
            ::_exit(18);
        }
        ::raise(SIGUSR1);
    };
    EXPECT_EXIT(probe(), ::testing::KilledBySignal(SIGUSR1), "");
}

}  // namespace
}  // namespace keluna::shell::gtk
