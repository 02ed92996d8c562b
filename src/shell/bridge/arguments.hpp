// The bridge's messages as the shell receives them, and checked access to a request's
// arguments. Nothing here throws: a message or an argument of the wrong shape is an Error.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/result.hpp"

namespace keluna::shell::bridge {

// Longest message text taken, and deepest nesting of its JSON: the arguments' object counts as
// the second level, inside the request it belongs to.
inline constexpr std::size_t kMaxMessageBytes = 4 * 1024 * 1024;
inline constexpr std::size_t kMaxMessageDepth = 64;

// One request as the bridge's script sends it: the page's name and arguments, plus what the
// bridge's own script saw of the document it runs in.
struct Message {
    std::string name;
    nlohmann::json args;       // always an object
    std::string document_url;  // the address with which the bridge's script named the document
    std::string document;      // the token the bridge's script drew for its document
};

// The text "<document>\n<url>\n<args>\n<name>", in which the name is the rest of the text
// and the arguments are JSON text of an object or null, or no text at all (no arguments). The
// window writes the document and the URL, as the bridge's script named the document, and the
// page the rest; a URL never holds a line feed (its serialiser escapes or drops one).
[[nodiscard]] Result<Message> parse_message(std::string_view text);

// The message text for `message`, as the window hands it on (for tests and tools).
[[nodiscard]] std::string message_text(const Message& message);

// Whether `text` is JSON text that nests no deeper than `limit` arrays and objects; read
// without building anything, and no further than the first level too deep.
[[nodiscard]] bool is_json_within(std::string_view text, std::size_t limit);

// Whether `value` nests no deeper than `limit` arrays and objects.
[[nodiscard]] bool depth_within(const nlohmann::json& value, std::size_t limit);

// JSON text of `value`; invalid UTF-8 in strings is replaced, so this never fails.
[[nodiscard]] std::string to_json_text(const nlohmann::json& value);

// Read access to the arguments object of one request. Error texts name the argument.
class Arguments {
public:
    explicit Arguments(const nlohmann::json& object) : object_(object) {}

    [[nodiscard]] const nlohmann::json* find(std::string_view key) const;
    [[nodiscard]] const nlohmann::json& object() const noexcept { return object_; }

    [[nodiscard]] Result<std::string> string(std::string_view key) const;
    [[nodiscard]] Result<std::optional<std::string>> optional_string(std::string_view key) const;
    [[nodiscard]] Result<std::vector<std::string>> strings(std::string_view key) const;
    // A whole number from 0 to 2^53 - 1 (what a page's number holds exactly).
    [[nodiscard]] Result<std::uint64_t> identifier(std::string_view key) const;
    // nullopt when absent or null.
    [[nodiscard]] Result<std::optional<std::uint64_t>> optional_identifier(
        std::string_view key) const;
    // A finite number.
    [[nodiscard]] Result<double> number(std::string_view key) const;
    [[nodiscard]] Result<bool> boolean(std::string_view key) const;
    // `fallback` when absent or null.
    [[nodiscard]] Result<bool> optional_boolean(std::string_view key, bool fallback) const;
    // Text that the user reads (a menu item's, a tray icon's): at most `max_characters`
    // characters, and no control character but, where `line_feeds`, the line feed.
    [[nodiscard]] Result<std::string> shown_text(std::string_view key, std::size_t max_characters,
                                                 bool line_feeds = false) const;
    [[nodiscard]] Result<std::optional<std::string>> optional_shown_text(
        std::string_view key, std::size_t max_characters, bool line_feeds = false) const;
    // Whether the argument is there and not null.
    [[nodiscard]] bool has(std::string_view key) const;

private:
    const nlohmann::json& object_;
};

}  // namespace keluna::shell::bridge
