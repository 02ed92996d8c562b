// keluna-image-decoder: decodes one image for the shell, in a process of its own. The shell
// starts it for each decode with two arguments, the CPU seconds and the bytes of memory it may
// use (shell/bridge/image_decoding.hpp), writes the data on its standard input and reads its
// reply on its standard output. It knows only the decoders of the web's image formats (the
// loaders cache beside it), loads them, confines itself (images/sandbox.hpp), and only then
// decodes.
#include <malloc.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "shell/bridge/image.hpp"
#include "shell/bridge/image_decoding.hpp"
#include "shell/gtk/images/decode.hpp"
#include "shell/gtk/images/sandbox.hpp"

namespace decoding = keluna::shell::bridge::decoding;

// ---- Running out of memory ----
//
// Under the address-space limit an allocation fails where the decode would go past its memory
// bound. The decoders meet such a failure in many ways: one returns an error, one quietly leaves
// out an image inside an SVG, one aborts. So every failed allocation of the process, whoever
// asked for it, ends the decode here with the reply that says so. These definitions take the
// place of the C library's for the whole process (the executable's own come first), and call
// its allocator, which frees with its own free().
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
}

namespace {

[[noreturn]] void out_of_memory() noexcept {
    const std::string_view reply = decoding::kOutOfMemoryReply;
    [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, reply.data(), reply.size());
    ::_exit(0);
}

void* allocated(void* block, bool asked) noexcept {
    if (block == nullptr && asked) {
        out_of_memory();
    }
    return block;
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) {
    return allocated(__libc_malloc(size), true);
}

void* calloc(std::size_t count, std::size_t size) {
    return allocated(__libc_calloc(count, size), count != 0 && size != 0);
}

// realloc(block, 0) frees the block and may answer null.
void* realloc(void* block, std::size_t size) {
    return allocated(__libc_realloc(block, size), size != 0);
}

void* memalign(std::size_t alignment, std::size_t size) {
    return allocated(__libc_memalign(alignment, size), true);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) {
    return allocated(__libc_memalign(alignment, size), true);
}

int posix_memalign(void** block, std::size_t alignment, std::size_t size) {
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) {
        return EINVAL;
    }
    *block = allocated(__libc_memalign(alignment, size), true);
    return 0;
}

}  // extern "C"

namespace {

constexpr int kUsage = 2;
constexpr int kCannotDecode = 3;

// The decoder cannot decode safely: it says why on standard error, and the shell refuses the
// image as one its decoder failed on.
[[noreturn]] void fail(std::string_view why) {
    const std::string line = std::string(why) + "\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
    ::_exit(kCannotDecode);
}

template <class Number>
bool read_number(std::string_view text, Number& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

bool write_all(const std::vector<std::uint8_t>& reply) {
    for (std::size_t at = 0; at < reply.size();) {
        const ssize_t written = ::write(STDOUT_FILENO, reply.data() + at, reply.size() - at);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        at += static_cast<std::size_t>(written);
    }
    return true;
}

// The data on standard input, up to one byte more than a page may send.
std::vector<std::uint8_t> read_data() {
    constexpr std::size_t most = keluna::shell::bridge::images::kMaxEncodedBytes + 1;
    std::vector<std::uint8_t> data(most);
    std::size_t size = 0;
    while (size < most) {
        const ssize_t got = ::read(STDIN_FILENO, data.data() + size, most - size);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        size += static_cast<std::size_t>(got);
    }
    data.resize(size);
    return data;
}

// Loads the decoders the data may reach, and with them every library they bring, while the
// process may still open files.
void load_decoders(const char* format) {
    for (const char* name : keluna::shell::gtk::decoders_for(format)) {
        GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(name, nullptr);
        if (loader != nullptr) {
            gdk_pixbuf_loader_close(loader, nullptr);
            g_object_unref(loader);
        }
    }
}

// An SVG's text is drawn with the system's fonts, which the decoder could not open once confined:
// it draws a built-in drawing with text in SVG's default font and the generic families first, so
// that the font configuration is read and their fonts are open. Text in other fonts is drawn as
// empty boxes.
void load_fonts(const char* format, std::span<const std::uint8_t> data) {
    const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    if (std::string_view(format) != "svg" || text.find("text") == std::string_view::npos) {
        return;
    }
    constexpr std::string_view kFonts =
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8">)"
        R"(<text>a</text><text font-family="sans-serif">a</text>)"
        R"(<text font-family="serif">a</text><text font-family="monospace">a</text></svg>)";
    (void)keluna::shell::gtk::decode_to_reply(
        {reinterpret_cast<const std::uint8_t*>(kFonts.data()), kFonts.size()});
}

}  // namespace

int main(int argc, char** argv) {
    decoding::Limits limits;
    long long cpu_seconds = 0;
    if (argc != 3 || !read_number(argv[1], cpu_seconds) || cpu_seconds <= 0 ||
        !read_number(argv[2], limits.memory_bytes)) {
        const std::string usage = std::string("usage: ") + decoding::kDecoderFile +
                                  " CPU-SECONDS MEMORY-BYTES < DATA > REPLY\n";
        [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, usage.data(), usage.size());
        return kUsage;
    }
    limits.cpu_time = std::chrono::seconds(cpu_seconds);

    // One heap for all threads: each further arena would reserve 64 MiB of address space,
    // counted against the memory bound without being used.
    mallopt(M_ARENA_MAX, 1);
    // The decoders listed beside this program, never the system's whole list. Without the list
    // only GdkPixbuf's built-in decoders (PNG, JPEG) remain.
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || !self.is_absolute()) {
        fail("the decoder could not find its own folder");
    }
    const std::string loaders = (self.parent_path() / decoding::kLoadersFile).string();
    ::setenv("GDK_PIXBUF_MODULE_FILE", loaders.c_str(), 1);
    // The SVG decoder's filters run on a pool of threads: one, so that a decode takes one of
    // the machine's cores (its CPU time counts all threads together anyway).
    ::setenv("RAYON_NUM_THREADS", "1", 1);

    const std::vector<std::uint8_t> data = read_data();
    const char* format = keluna::shell::gtk::image_format_of(data);
    if (data.size() > keluna::shell::bridge::images::kMaxEncodedBytes || format == nullptr) {
        const std::string reply = decoding::not_image_reply(
            format == nullptr
                ? ""
                : "the data has more than " +
                      std::to_string(keluna::shell::bridge::images::kMaxEncodedBytes) + " bytes");
        return write_all(std::vector<std::uint8_t>(reply.begin(), reply.end())) ? 0 : 1;
    }
    load_decoders(format);
    load_fonts(format, data);

    if (keluna::shell::Status confined = keluna::shell::gtk::confine_decoder(limits); !confined) {
        fail(confined.error().message);
    }
    const bool replied = write_all(keluna::shell::gtk::decode_to_reply(data));
    // Nothing of the decoders' is worth tidying up at exit.
    ::_exit(replied ? 0 : 1);
}
