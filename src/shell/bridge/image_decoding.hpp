// A page's image data is decoded in a helper process of the shell's own (the image decoder),
// never in the shell: the decoders of the system's image library are large and see little
// hostile input elsewhere, and an image can take unbounded time (an SVG filter) or memory (an
// image inside an SVG) that its header does not announce. This is the engine-neutral half: the
// decoder's bounds, the reply it writes on its standard output and how the shell reads that
// reply together with the way the process ended, and which decodes run, wait or are refused.
//
// The decoder's reply is untrusted as well (a decoder may have been taken over by the data it
// read): the shell takes nothing from it but an image within the pages' size bounds, a size
// (the shell words the refusal itself), or a short text without control characters.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/bridge/image.hpp"
#include "shell/result.hpp"

namespace keluna::shell::bridge::decoding {

// The bounds of one decode. The time bounds make an endless SVG filter a refusal; the memory
// bound makes an image that is small outside and huge inside (a vast image embedded in an SVG
// that declares one pixel) one, before the memory is taken.
struct Limits {
    // From the decoder's start to its reply; then it is killed.
    std::chrono::milliseconds wall_time{8000};
    // CPU time of the decoder's process, all of its threads together.
    std::chrono::seconds cpu_time{4};
    // Address space that the decoder may add to what it holds once its decoders are loaded:
    // the data, the parsed drawing, the pixels and what the decoders work on. A decode of the
    // largest image a page may have, through a chain of SVG filters, takes a fraction of it.
    std::size_t memory_bytes = std::size_t{256} * 1024 * 1024;
};

// At most this many decoders run at once, for all pages together; this many more requests wait,
// in the order they came; requests beyond those are refused at once.
inline constexpr std::size_t kMaxRunning = 2;
inline constexpr std::size_t kMaxWaiting = 8;

// The refusals a page reads after `request "images.from_bytes" failed: `.
inline constexpr std::string_view kTookTooLong = "the image took too long to decode";
inline constexpr std::string_view kNeedsTooMuchMemory =
    "the image needs more memory than a page's image may have";
inline constexpr std::string_view kTooManyAtOnce =
    "the shell is decoding as many images as it may at once; ask again once one is done";
inline constexpr std::string_view kDecoderFailed =
    "the data is no image this system reads: its decoder failed";
inline constexpr std::string_view kUnreadableReply = "the image decoder's answer could not be read";

// An image being decoded. Destroying it abandons the decode: the decoder is killed, or never
// started, and the outcome is never told.
class Decoding {
public:
    virtual ~Decoding() = default;
};

// Told the outcome of a decode: the image, or why there is none.
using Decoded = std::function<void(Result<Image> image)>;

// The file names of the decoder and of its list of decoders (a GdkPixbuf loaders cache that
// names only those of the web's image formats), side by side beside the GTK backend's module.
inline constexpr char kDecoderFile[] = "keluna-image-decoder";
inline constexpr char kLoadersFile[] = "keluna-image-loaders.cache";

// ---- The reply, one line of ASCII text and, for an image, its pixels ----
//
//   "image <width> <height>\n" and width × height × 4 bytes of RGBA pixels
//   "too-large <width> <height>\n"   the header declares an image over the pages' bounds
//   "not-image <reason>\n"           no image of the web's formats; the reason may be empty
//   "out-of-memory\n"                the decode went past its memory bound
//
// Numbers are decimal without sign or leading zeros. The decoder ends with status 0 after any
// reply.

inline constexpr std::size_t kMaxReasonBytes = 512;
// The most a reply can hold: the longest line and the largest image's pixels.
inline constexpr std::size_t kMaxReplyBytes = 64 + kMaxReasonBytes + images::kMaxPixels * 4;

[[nodiscard]] std::string image_reply_line(std::uint32_t width, std::uint32_t height);
[[nodiscard]] std::string too_large_reply(std::uint64_t width, std::uint64_t height);
// The reason is cut to kMaxReasonBytes and its control characters replaced, so that the reply
// is one line the shell takes.
[[nodiscard]] std::string not_image_reply(std::string_view reason);
inline constexpr std::string_view kOutOfMemoryReply = "out-of-memory\n";

// The image that a whole reply holds, or the refusal it says; kUnreadableReply for anything
// but one well-formed reply within the bounds.
[[nodiscard]] Result<Image> read_reply(std::span<const std::uint8_t> reply);

// How the decoder's process ended.
struct Ending {
    // The shell killed it when its wall time ran out.
    bool timed_out = false;
    // As waitpid() gives it.
    int wait_status = 0;
};

// The outcome of one decode: the reply read when the decoder ended by itself with status 0,
// else the refusal its end says (out of time: the wall time, or the CPU time's signals).
[[nodiscard]] Result<Image> outcome(const Ending& ending, std::span<const std::uint8_t> reply);

// Which decodes run: at most kMaxRunning at once, in the order they were asked for, with at most
// kMaxWaiting waiting. Decodes are named by numbers that the caller gives, each once.
class Schedule {
public:
    enum class Admission : std::uint8_t { run, wait, refuse };

    // A new decode: run it now, let it wait, or refuse it.
    Admission admit(std::uint64_t decode);
    // The decode, running or waiting, ended or was abandoned. Gives the waiting decode that
    // runs now in its place, if any.
    std::optional<std::uint64_t> end(std::uint64_t decode);

    [[nodiscard]] std::size_t running() const noexcept;
    [[nodiscard]] std::size_t waiting() const noexcept;

private:
    std::vector<std::uint64_t> running_;
    std::vector<std::uint64_t> waiting_;  // oldest first
};

}  // namespace keluna::shell::bridge::decoding
