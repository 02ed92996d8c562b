#include "shell/gtk/images/images.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>

namespace keluna::shell::gtk {
namespace {

// Data goes to the loader in pieces, so that an image's header is read, and its size judged,
// before the loader has the data of its pixels.
constexpr std::size_t kPieceBytes = 4096;

// The decoders a page's data may reach, by the data's first bytes: the image formats of the
// web. The system's other decoders (TGA, XPM, ICNS, ANI, PNM, ...) read rarer formats with code
// that sees far less use, and data from a page never reaches them.
struct Signature {
    std::string_view start;
    const char* format;  // GdkPixbuf's name of its decoder
};

constexpr std::array<Signature, 6> kSignatures{{
    {std::string_view("\x89PNG\r\n\x1a\n", 8), "png"},
    {"\xff\xd8\xff", "jpeg"},
    {"GIF87a", "gif"},
    {"GIF89a", "gif"},
    {"BM", "bmp"},
    {std::string_view("\0\0\1\0", 4), "ico"},
}};

// SVG is text: an XML declaration, a comment or the element itself, then an <svg> element.
bool looks_like_svg(std::string_view text) {
    if (text.starts_with("\xef\xbb\xbf")) {
        text.remove_prefix(3);
    }
    const std::size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos || text[start] != '<') {
        return false;
    }
    return text.substr(0, 4096).find("<svg") != std::string_view::npos;
}

const char* format_of(std::span<const std::uint8_t> data) {
    const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    for (const Signature& signature : kSignatures) {
        if (text.starts_with(signature.start)) {
            return signature.format;
        }
    }
    return looks_like_svg(text) ? "svg" : nullptr;
}

struct SizeCheck {
    Status verdict;
};

void on_size_prepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
    auto* check = static_cast<SizeCheck*>(data);
    if (width <= 0 || height <= 0) {
        check->verdict = Error{"the image has no pixels"};
    } else {
        check->verdict = bridge::images::check_size(static_cast<std::uint64_t>(width),
                                                    static_cast<std::uint64_t>(height));
    }
    if (!check->verdict) {
        // A size of nothing makes every loader stop before it allocates the image.
        gdk_pixbuf_loader_set_size(loader, 0, 0);
    }
}

Error undecodable(const GError* error) {
    std::string why = error != nullptr && error->message != nullptr ? error->message : "";
    return Error{why.empty() ? std::string("the data is no image this system reads (PNG, JPEG, "
                                           "GIF, BMP, ICO or SVG)")
                             : "the data is no image this system reads: " + why};
}

bridge::Image rgba_of(GdkPixbuf* pixbuf) {
    const int width = gdk_pixbuf_get_width(pixbuf);
    const int height = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf) != FALSE;
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
    bridge::Image image{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), {}};
    image.rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    std::uint8_t* out = image.rgba.data();
    for (int y = 0; y < height; ++y) {
        const guint8* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            const guint8* pixel = row + static_cast<std::ptrdiff_t>(x) * channels;
            *out++ = pixel[0];
            *out++ = pixel[1];
            *out++ = pixel[2];
            *out++ = alpha ? pixel[3] : 0xff;
        }
    }
    return image;
}

}  // namespace

Result<bridge::Image> decode_image(std::span<const std::uint8_t> data) {
    if (data.empty()) {
        return Error{"the data is empty"};
    }
    const char* format = format_of(data);
    if (format == nullptr) {
        return undecodable(nullptr);
    }
    g_autoptr(GError) error = nullptr;
    GObjectPtr<GdkPixbufLoader> loader =
        adopt_object(gdk_pixbuf_loader_new_with_type(format, &error));
    if (!loader) {
        return undecodable(error);
    }
    SizeCheck check;
    g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(on_size_prepared), &check);
    bool written = true;
    for (std::size_t at = 0; at < data.size() && written && check.verdict; at += kPieceBytes) {
        const std::size_t piece = std::min(kPieceBytes, data.size() - at);
        written = gdk_pixbuf_loader_write(loader.get(), data.data() + at, piece, &error) != FALSE;
    }
    // Closing ends the loader's work whatever became of it; its own complaint is only worth
    // reporting when the size was fine.
    g_autoptr(GError) close_error = nullptr;
    const bool closed = gdk_pixbuf_loader_close(loader.get(), &close_error) != FALSE;
    g_signal_handlers_disconnect_by_data(loader.get(), &check);
    if (!check.verdict) {
        return check.verdict.error();
    }
    if (!written) {
        return undecodable(error);
    }
    if (!closed) {
        return undecodable(close_error);
    }
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());
    if (pixbuf == nullptr || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 ||
        gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB) {
        return undecodable(nullptr);
    }
    // A photograph's own idea of which way up it is (its EXIF orientation), as viewers show it.
    GObjectPtr<GdkPixbuf> upright = adopt_object(gdk_pixbuf_apply_embedded_orientation(pixbuf));
    GdkPixbuf* shown = upright ? upright.get() : pixbuf;
    if (Status size =
            bridge::images::check_size(static_cast<std::uint64_t>(gdk_pixbuf_get_width(shown)),
                                       static_cast<std::uint64_t>(gdk_pixbuf_get_height(shown)));
        !size) {
        return size.error();
    }
    return rgba_of(shown);
}

GObjectPtr<GdkPixbuf> pixbuf_of(const bridge::Image& image) {
    GBytes* bytes = g_bytes_new(image.rgba.data(), image.rgba.size());
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(
        bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
        static_cast<int>(image.height), static_cast<int>(image.width) * 4);
    g_bytes_unref(bytes);
    return adopt_object(pixbuf);
}

std::vector<std::uint8_t> png_of(const bridge::Image& image) {
    GObjectPtr<GdkPixbuf> pixbuf = pixbuf_of(image);
    gchar* buffer = nullptr;
    gsize size = 0;
    if (!pixbuf ||
        !gdk_pixbuf_save_to_buffer(pixbuf.get(), &buffer, &size, "png", nullptr, nullptr)) {
        return {};
    }
    std::vector<std::uint8_t> out(reinterpret_cast<const std::uint8_t*>(buffer),
                                  reinterpret_cast<const std::uint8_t*>(buffer) + size);
    g_free(buffer);
    return out;
}

std::vector<std::uint8_t> argb_of(const bridge::Image& image) {
    std::vector<std::uint8_t> out(image.rgba.size());
    for (std::size_t at = 0; at + 3 < image.rgba.size(); at += 4) {
        out[at] = image.rgba[at + 3];
        out[at + 1] = image.rgba[at];
        out[at + 2] = image.rgba[at + 1];
        out[at + 3] = image.rgba[at + 2];
    }
    return out;
}

}  // namespace keluna::shell::gtk
