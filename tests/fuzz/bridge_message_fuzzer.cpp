// The bridge's decoding of a page's message, on any bytes: parse_message and the argument
// accessors answer with a value or an error, and the event detail built around any payload
// is JSON text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "fuzz_check.hpp"
#include "shell/bridge/arguments.hpp"
#include "shell/bridge/listeners.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace keluna::shell::bridge;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto message = parse_message(text);
    if (message) {
        keluna::fuzz::check(message->args.is_object(), "arguments that are not an object");
        keluna::fuzz::check(depth_within(message->args, kMaxMessageDepth), "too deep a message");
        const Arguments args(message->args);
        for (const char* key : {"event", "payload", "id", "paths", "path", "label", "x"}) {
            (void)args.string(key);
            (void)args.optional_string(key);
            (void)args.strings(key);
            (void)args.identifier(key);
            (void)args.number(key);
        }
        (void)to_json_text(message->args);
    }
    const std::string detail = event_detail(7, "fuzz", text);
    keluna::fuzz::check(nlohmann::json::accept(detail), "an event detail that is not JSON", detail);
    return 0;
}
