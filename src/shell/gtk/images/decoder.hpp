// The image decoder's processes on the GLib main loop, for every window of the application: each
// decode starts the decoder (images/decoder_main.cpp) with the data as its standard input, reads
// its reply as it comes, and hears its end; the main loop never waits for it. A decode that runs
// past its wall time is killed; at most bridge::decoding::kMaxRunning run at once and
// kMaxWaiting more wait, in order, and further ones are refused (image_decoding.hpp).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shell/bridge/image_decoding.hpp"

namespace keluna::shell::gtk {

class ImageDecoder {
public:
    // `program` is the decoder's path; `limits` the bounds of each decode.
    explicit ImageDecoder(std::string program, bridge::decoding::Limits limits = {});
    // Kills the decoders that run; the outcomes of all decodes are never told.
    ~ImageDecoder();
    ImageDecoder(const ImageDecoder&) = delete;
    ImageDecoder& operator=(const ImageDecoder&) = delete;

    // Decodes `data` in a decoder of its own. `done` hears the outcome once, from the main loop,
    // never before this returns, unless the handle goes first.
    [[nodiscard]] std::unique_ptr<bridge::decoding::Decoding> decode(
        std::vector<std::uint8_t> data, bridge::decoding::Decoded done);

    // Decoders running, and decodes waiting for one.
    [[nodiscard]] std::size_t running() const noexcept;
    [[nodiscard]] std::size_t waiting() const noexcept;

    struct State;

private:
    std::shared_ptr<State> state_;
};

// The decoder's path: beside the GTK backend's module, found as the executable finds the
// module (its run path), from the address of the module's own code.
[[nodiscard]] std::string decoder_beside_module();

}  // namespace keluna::shell::gtk
