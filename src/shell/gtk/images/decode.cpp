/*
 * Turns the bytes of an encoded image into the bytes of a reply: a line from the bridge followed
 * by four bytes per pixel, or a refusal. decode_to_reply picks one loader by the data's first
 * bytes and feeds it piece by piece. The loader calls on_size_prepared while it works, which notes
 * a bad size in the SizeCheck that the feeding loop tests before each further piece. The pixbuf is
 * looked at only after the loader is closed and no refusal applies, then turned upright, measured
 * again and copied out by pixels_reply.
 */
#include "shell/gtk/images/decode.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "shell/bridge/image_decoding.hpp"
#include "shell/gtk/glib/gobject_ptr.hpp"

namespace keluna::shell::gtk {
namespace {

namespace decoding = bridge::decoding;

// Data goes to the loader in pieces, so that an image's header is read, and its size judged,
// before the loader has the data of its pixels.
constexpr std::size_t kPieceBytes = 4096;

struct Signature {
    std::string_view start;
    const char* format;  // GdkPixbuf's name of its decoder
};

// The icon's entry needs its explicit length: it starts with a zero byte, so a view made from the
// plain literal would be empty and match any data.
constexpr std::array<Signature, 6> kSignatures{{
    {std::string_view("\x89PNG\r\n\x1a\n", 8), "png"},
    {"\xff\xd8\xff", "jpeg"},
    {"GIF87a", "gif"},
    {"GIF89a", "gif"},
    {"BM", "bmp"},
    {std::string_view("\0\0\1\0", 4), "ico"},
}};

// Each format that image_format_of can answer must be listed here, or decoders_for finds nothing
// for it. The spans it returns point into this array.
constexpr std::array<const char*, 6> kWebFormats{"png", "jpeg", "gif", "bmp", "ico", "svg"};

// SVG is text: an XML declaration, a comment or the element itself, then an <svg> element.
bool looks_like_svg(std::string_view text) {
    if (text.starts_with("\xef\xbb\xbf")) {
        text.remove_prefix(3);
    }
    const std::size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos || text[start] != '<') {
        return false;
    }
    // An <svg that starts beyond the first 4096 bytes (after any byte order mark) is not found.
    // This only chooses the decoder, which still has to parse the text.
    return text.substr(0, 4096).find("<svg") != std::string_view::npos;
}

// What the loader said of the image's size.
struct SizeCheck {
    std::optional<std::pair<int, int>> too_large;  // width, height
    bool empty = false;
};

void on_size_prepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
    auto* check = static_cast<SizeCheck*>(data);
    // Tested before the casts below, which would turn -1 into an enormous unsigned width.
    if (width <= 0 || height <= 0) {
        check->empty = true;
    } else if (!bridge::images::check_size(static_cast<std::uint64_t>(width),
                                           static_cast<std::uint64_t>(height))) {
        check->too_large = std::pair{width, height};
    } else {
        return;
    }
    // A size of nothing makes every loader stop before it allocates the image.
    gdk_pixbuf_loader_set_size(loader, 0, 0);
}

std::vector<std::uint8_t> bytes_of(std::string_view text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

std::vector<std::uint8_t> not_an_image(const GError* error) {
    return bytes_of(decoding::not_image_reply(
        error != nullptr && error->message != nullptr ? error->message : ""));
}

std::vector<std::uint8_t> pixels_reply(GdkPixbuf* pixbuf) {
    const int width = gdk_pixbuf_get_width(pixbuf);
    const int height = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf) != FALSE;
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
    std::vector<std::uint8_t> reply = bytes_of(decoding::image_reply_line(
        static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)));
    const std::size_t start = reply.size();
    // Multiplied as size_t, so the product is not limited to int: 2 by 3 pixels add 24 bytes. The
    // output pointer is taken afterwards, since resizing may move the buffer.
    reply.resize(start + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    std::uint8_t* out = reply.data() + start;
    for (int y = 0; y < height; ++y) {
        // Rows may end in padding, so they are stepped by stride: three RGB pixels fill 9 bytes,
        // yet with a stride of 12 the second row starts at byte 12.
        const guint8* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            const guint8* pixel = row + static_cast<std::ptrdiff_t>(x) * channels;
            *out++ = pixel[0];
            *out++ = pixel[1];
            *out++ = pixel[2];
            *out++ = alpha ? pixel[3] : 0xff;
        }
    }
    return reply;
}

}  // namespace

const char* image_format_of(std::span<const std::uint8_t> data) {
    const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    for (const Signature& signature : kSignatures) {
        if (text.starts_with(signature.start)) {
            return signature.format;
        }
    }
    return looks_like_svg(text) ? "svg" : nullptr;
}

std::span<const char* const> decoders_for(const char* format) {
    if (format != nullptr && std::string_view(format) == "svg") {
        return kWebFormats;
    }
    const auto own = std::find_if(kWebFormats.begin(), kWebFormats.end(), [&](const char* name) {
        return format != nullptr && std::string_view(name) == format;
    });
    // "png" gives a span of that one name; null or an unknown name gives an empty span.
    return own == kWebFormats.end() ? std::span<const char* const>()
                                    : std::span<const char* const>(own, 1);
}

std::vector<std::uint8_t> decode_to_reply(std::span<const std::uint8_t> data) {
    const char* format = image_format_of(data);
    if (format == nullptr) {
        return not_an_image(nullptr);
    }
    g_autoptr(GError) error = nullptr;
    GObjectPtr<GdkPixbufLoader> loader =
        adopt_object(gdk_pixbuf_loader_new_with_type(format, &error));
    if (!loader) {
        return not_an_image(error);
    }
    SizeCheck check;
    g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(on_size_prepared), &check);
    bool written = true;
    // 10000 bytes go in as 4096, 4096 and 1808.
    for (std::size_t at = 0; at < data.size() && written && !check.too_large && !check.empty;
         at += kPieceBytes) {
        const std::size_t piece = std::min(kPieceBytes, data.size() - at);
        written = gdk_pixbuf_loader_write(loader.get(), data.data() + at, piece, &error) != FALSE;
    }
    // Closing ends the loader's work whatever became of it; its own complaint is only worth
    // reporting when the size was fine.
    g_autoptr(GError) close_error = nullptr;
    // Takes an error of its own, because a failed write has already filled the other and a GError
    // must be null when passed in.
    const bool closed = gdk_pixbuf_loader_close(loader.get(), &close_error) != FALSE;
    // The handler holds the address of a local that is destroyed before the loader.
    g_signal_handlers_disconnect_by_data(loader.get(), &check);
    // The size is judged first: stopping the loader can also make it fail, and that error would
    // hide the real reason.
    if (check.too_large) {
        return bytes_of(
            decoding::too_large_reply(static_cast<std::uint64_t>(check.too_large->first),
                                      static_cast<std::uint64_t>(check.too_large->second)));
    }
    if (check.empty) {
        return bytes_of(decoding::not_image_reply("the image has no pixels"));
    }
    if (!written) {
        return not_an_image(error);
    }
    if (!closed) {
        return not_an_image(close_error);
    }
    // Borrowed from the loader, so it is not released here.
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());
    if (pixbuf == nullptr || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 ||
        gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB) {
        return not_an_image(nullptr);
    }
    // A photograph's own idea of which way up it is (its EXIF orientation), as viewers show it.
    GObjectPtr<GdkPixbuf> upright = adopt_object(gdk_pixbuf_apply_embedded_orientation(pixbuf));
    GdkPixbuf* shown = upright ? upright.get() : pixbuf;
    const auto width = static_cast<std::uint64_t>(gdk_pixbuf_get_width(shown));
    const auto height = static_cast<std::uint64_t>(gdk_pixbuf_get_height(shown));
    // A quarter turn swaps the sides, 4000 by 3000 becoming 3000 by 4000, so the final size is
    // checked too.
    if (!bridge::images::check_size(width, height)) {
        return bytes_of(decoding::too_large_reply(width, height));
    }
    return pixels_reply(shown);
}

}  // namespace keluna::shell::gtk
