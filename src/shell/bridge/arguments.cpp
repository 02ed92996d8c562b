/*
 * Splits bridge messages into their parts, writes them back as text and reads typed values from
 * their arguments. parse_message() bounds size and nesting first, and yields arguments that are an
 * object, if need be an empty one. Arguments then looks keys up through find() and answers with a
 * value or an Error naming the key. The optional readers take null for an absent key; the required
 * ones take it for a value of the wrong type.
 */
#include "shell/bridge/arguments.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "shell/text/characters.hpp"

namespace keluna::shell::bridge {
namespace {

Error missing(std::string_view key) {
    return Error{"argument \"" + std::string(key) + "\" is missing"};
}

Error wrong_type(std::string_view key, std::string_view what) {
    return Error{"argument \"" + std::string(key) + "\" must be " + std::string(what)};
}

// Beyond this, doubles no longer tell neighbouring whole numbers apart: 2^53 + 1 reads as 2^53, so
// an identifier sent as a JavaScript number could already name another thing.
constexpr double kLargestExactInteger = 9007199254740991.0;  // 2^53 - 1

}  // namespace

// Counts nested arrays and objects, not scalars: 5 passes a limit of 0, [] needs 1 and [[1]] needs
// 2.
bool depth_within(const nlohmann::json& value, std::size_t limit) {
    // Depth-first without recursion, so that a deep value cannot exhaust the stack here.
    std::vector<std::pair<const nlohmann::json*, std::size_t>> pending{{&value, 0}};
    while (!pending.empty()) {
        // Taken by value, since pop_back() destroys the element it came from.
        const auto [node, depth] = pending.back();
        pending.pop_back();
        if (!node->is_structured()) {
            continue;
        }
        if (depth + 1 > limit) {
            return false;
        }
        for (const nlohmann::json& child : *node) {
            pending.emplace_back(&child, depth + 1);
        }
    }
    return true;
}

namespace {

// Reads JSON text event by event and stops at the first array or object that opens deeper than
// the limit, so that a hostile nesting costs neither time nor memory beyond that point. With a
// document, it builds the value as it reads (nlohmann's own DOM builder behind the count).
class DepthBoundReader {
public:
    using Json = nlohmann::json;
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    // Without a document the reader only checks the text. With one, the builder writes into it
    // through a reference, so the document must outlive the reader; false keeps the builder from
    // throwing on errors.
    DepthBoundReader(Json* document, std::size_t limit) : limit_(limit) {
        if (document != nullptr) {
            dom_.emplace(*document, false);
        }
    }

    // In this and the handlers below, true means "go on reading", which is the whole answer when
    // nothing is being built.
    bool null() { return !dom_ || dom_->null(); }
    bool boolean(bool value) { return !dom_ || dom_->boolean(value); }
    bool number_integer(number_integer_t value) { return !dom_ || dom_->number_integer(value); }
    bool number_unsigned(number_unsigned_t value) { return !dom_ || dom_->number_unsigned(value); }
    bool number_float(number_float_t value, const string_t& text) {
        return !dom_ || dom_->number_float(value, text);
    }
    bool string(string_t& value) { return !dom_ || dom_->string(value); }
    bool binary(binary_t& value) { return !dom_ || dom_->binary(value); }
    bool key(string_t& value) { return !dom_ || dom_->key(value); }
    // open() comes first, so a container beyond the limit never reaches the builder.
    bool start_object(std::size_t size) { return open() && (!dom_ || dom_->start_object(size)); }
    bool start_array(std::size_t size) { return open() && (!dom_ || dom_->start_array(size)); }
    bool end_object() {
        --depth_;
        return !dom_ || dom_->end_object();
    }
    bool end_array() {
        --depth_;
        return !dom_ || dom_->end_array();
    }
    // Ends the reading without an exception; position and reason are dropped, as callers only
    // learn that the text is not JSON.
    bool parse_error(std::size_t, const std::string&, const Json::exception&) { return false; }

    [[nodiscard]] bool too_deep() const noexcept { return too_deep_; }

private:
    // Counts a container as it opens; end_object() and end_array() count it off again, so siblings
    // do not add up. With a limit of 2, "[[1],[2]]" passes, while "[[[" stops at the third
    // bracket.
    bool open() {
        if (++depth_ > limit_) {
            too_deep_ = true;
            return false;
        }
        return true;
    }

    std::optional<nlohmann::detail::json_sax_dom_parser<Json>> dom_;
    std::size_t limit_;
    std::size_t depth_ = 0;
    bool too_deep_ = false;
};

enum class Reading { ok, not_json, too_deep };

Reading read_json(std::string_view text, std::size_t limit, nlohmann::json* document) {
    // nlohmann's reader takes a NUL byte for the end of the input and would accept what follows
    // it unread; JSON text never holds one (inside a string it must be escaped).
    if (text.find('\0') != std::string_view::npos) {
        return Reading::not_json;
    }
    DepthBoundReader reader(document, limit);
    // The last argument asks for strict reading: anything but blanks after the value, as in "{}
    // x", is an error.
    const bool ok =
        nlohmann::json::sax_parse(text, &reader, nlohmann::json::input_format_t::json, true);
    // Must be asked before ok: a reading stopped for depth also returns false and would pass for
    // malformed text.
    if (reader.too_deep()) {
        return Reading::too_deep;
    }
    return ok ? Reading::ok : Reading::not_json;
}

}  // namespace

// Malformed and too deeply nested text both give false; nothing is built, so memory does not grow
// with the values in the text.
bool is_json_within(std::string_view text, std::size_t limit) {
    return read_json(text, limit, nullptr) == Reading::ok;
}

// Writes compact text on a single line, with line feeds inside strings escaped, which
// message_text() relies on. Ill-formed UTF-8 is replaced, where the default handler would throw.
std::string to_json_text(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

Result<Message> parse_message(std::string_view text) {
    // Checked before any splitting or parsing, so an oversized message costs only this comparison.
    // Exactly kMaxMessageBytes is still accepted.
    if (text.size() > kMaxMessageBytes) {
        return Error{"the message is longer than " + std::to_string(kMaxMessageBytes) + " bytes"};
    }
    // The three lines before the name; the name is what follows them, line feeds and all.
    std::string_view lines[3];
    std::string_view rest = text;
    // The lines "d", "u", "{}" and "ping" give document "d", URL "u", arguments "{}" and the name
    // "ping". The third line feed is required even when the name after it is empty.
    for (std::string_view& line : lines) {
        const std::size_t end = rest.find('\n');
        if (end == std::string_view::npos) {
            return Error{"the message lacks its name, url or document"};
        }
        line = rest.substr(0, end);
        rest.remove_prefix(end + 1);
    }
    const std::string_view args = lines[2];
    Message message{std::string(rest), nlohmann::json::object(), std::string(lines[1]),
                    std::string(lines[0])};
    if (args.empty()) {
        return message;
    }
    // The depth is checked while reading: nothing deeper than the limit is ever built.
    nlohmann::json parsed;
    // The message itself counts as the outermost level, which leaves its arguments one level less.
    const Reading reading = read_json(args, kMaxMessageDepth - 1, &parsed);
    if (reading == Reading::too_deep) {
        return Error{"the message nests deeper than " + std::to_string(kMaxMessageDepth) +
                     " levels"};
    }
    if (reading != Reading::ok) {
        return Error{"the arguments of request \"" + message.name + "\" are not JSON"};
    }
    // A JSON null leaves the empty object set above, just as an empty line does.
    if (!parsed.is_null()) {
        if (!parsed.is_object()) {
            return Error{"the arguments of request \"" + message.name + "\" must be an object"};
        }
        message.args = std::move(parsed);
    }
    return message;
}

// Writes the parts in the order parse_message() reads them. Document and URL must hold no line
// feed, or the parts after them would shift; the name comes last and may.
std::string message_text(const Message& message) {
    return message.document + "\n" + message.document_url + "\n" + to_json_text(message.args) +
           "\n" + message.name;
}

// A value that is not an object has no keys, so each lookup in it finds nothing. The pointer leads
// into object_ and holds only while that is unchanged.
const nlohmann::json* Arguments::find(std::string_view key) const {
    if (!object_.is_object()) {
        return nullptr;
    }
    const auto found = object_.find(key);
    return found == object_.end() ? nullptr : &*found;
}

Result<std::string> Arguments::string(std::string_view key) const {
    const nlohmann::json* value = find(key);
    if (value == nullptr) {
        return missing(key);
    }
    if (!value->is_string()) {
        return wrong_type(key, "a string");
    }
    return *value->get_ptr<const std::string*>();
}

Result<std::optional<std::string>> Arguments::optional_string(std::string_view key) const {
    const nlohmann::json* value = find(key);
    if (value == nullptr || value->is_null()) {
        return std::optional<std::string>{};
    }
    if (!value->is_string()) {
        return wrong_type(key, "a string");
    }
    return std::optional<std::string>{*value->get_ptr<const std::string*>()};
}

// One item of another type refuses the whole array; an empty array gives an empty list.
Result<std::vector<std::string>> Arguments::strings(std::string_view key) const {
    const nlohmann::json* value = find(key);
    if (value == nullptr) {
        return missing(key);
    }
    if (!value->is_array()) {
        return wrong_type(key, "an array of strings");
    }
    std::vector<std::string> result;
    result.reserve(value->size());
    for (const nlohmann::json& item : *value) {
        if (!item.is_string()) {
            return wrong_type(key, "an array of strings");
        }
        result.push_back(*item.get_ptr<const std::string*>());
    }
    return result;
}

Result<std::uint64_t> Arguments::identifier(std::string_view key) const {
    const nlohmann::json* value = find(key);
    if (value == nullptr) {
        return missing(key);
    }
    if (value->is_number_unsigned()) {
        const auto id = value->get<std::uint64_t>();
        // Rounding in the cast cannot bring a larger number under the bound: 2^53 converts exactly
        // and is refused.
        if (static_cast<double>(id) <= kLargestExactInteger) {
            return id;
        }
    } else if (value->is_number_integer()) {
        if (value->get<std::int64_t>() >= 0) {
            return static_cast<std::uint64_t>(value->get<std::int64_t>());
        }
    } else if (value->is_number_float()) {
        const double number = value->get<double>();
        // Accepts 3.0 but not 3.5; NaN fails the comparisons. The range must be checked before the
        // cast below, which is undefined for a double that does not fit.
        if (number >= 0 && number <= kLargestExactInteger && std::floor(number) == number) {
            return static_cast<std::uint64_t>(number);
        }
    }
    return wrong_type(key, "a whole number from 0 to 2^53 - 1");
}

Result<double> Arguments::number(std::string_view key) const {
    const nlohmann::json* value = find(key);
    if (value == nullptr) {
        return missing(key);
    }
    if (!value->is_number() || !std::isfinite(value->get<double>())) {
        return wrong_type(key, "a finite number");
    }
    // Integers are converted too, so one beyond 2^53 may come back rounded.
    return value->get<double>();
}

Result<std::optional<std::uint64_t>> Arguments::optional_identifier(std::string_view key) const {
    // Only an absent or null argument gives an empty result; any other value must pass
    // identifier().
    if (!has(key)) {
        return std::optional<std::uint64_t>{};
    }
    KELUNA_TRY(const std::uint64_t id, identifier(key));
    return std::optional<std::uint64_t>{id};
}

Result<bool> Arguments::boolean(std::string_view key) const {
    const nlohmann::json* value = find(key);
    if (value == nullptr) {
        return missing(key);
    }
    if (!value->is_boolean()) {
        return wrong_type(key, "true or false");
    }
    return value->get<bool>();
}

// The fallback stands in for an absent or null argument, not for a wrong one: "yes" is still an
// error.
Result<bool> Arguments::optional_boolean(std::string_view key, bool fallback) const {
    return has(key) ? boolean(key) : Result<bool>(fallback);
}

// Checks text meant to be shown, character by character. The limit counts characters, not bytes,
// so "é" counts once though it takes two bytes. Empty text passes.
Result<std::string> Arguments::shown_text(std::string_view key, std::size_t max_characters,
                                          bool line_feeds) const {
    auto value = string(key);
    if (!value) {
        return value;
    }
    // A view into value, which must stay untouched until the loop is done.
    std::string_view rest = value.value();
    std::size_t characters = 0;
    while (!rest.empty()) {
        const std::size_t length = text::character_length(rest);
        // Refusing here also keeps the loop finite, as removing a prefix of length 0 would never
        // shorten rest.
        if (length == 0) {
            return wrong_type(key, "well-formed UTF-8 text");
        }
        const std::string_view character = rest.substr(0, length);
        if (text::is_control_character(character) && !(line_feeds && character == "\n")) {
            return wrong_type(key, line_feeds ? "text without control characters but line feeds"
                                              : "text without control characters");
        }
        // Counted before comparing: with a limit of 2, "ab" passes and "abc" is refused at "c".
        if (++characters > max_characters) {
            return wrong_type(key,
                              "text of at most " + std::to_string(max_characters) + " characters");
        }
        rest.remove_prefix(length);
    }
    return value;
}

Result<std::optional<std::string>> Arguments::optional_shown_text(std::string_view key,
                                                                  std::size_t max_characters,
                                                                  bool line_feeds) const {
    if (!has(key)) {
        return std::optional<std::string>{};
    }
    KELUNA_TRY(std::string text, shown_text(key, max_characters, line_feeds));
    return std::optional<std::string>{std::move(text)};
}

// Null counts as absent, so a page may send null for an optional argument instead of leaving it
// out.
bool Arguments::has(std::string_view key) const {
    const nlohmann::json* value = find(key);
    return value != nullptr && !value->is_null();
}

}  // namespace keluna::shell::bridge
