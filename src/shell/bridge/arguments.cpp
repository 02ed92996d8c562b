#include "shell/bridge/arguments.hpp"

#include <cmath>
#include <utility>

namespace keluna::shell::bridge {
namespace {

Error missing(std::string_view key) {
    return Error{"argument \"" + std::string(key) + "\" is missing"};
}

Error wrong_type(std::string_view key, std::string_view what) {
    return Error{"argument \"" + std::string(key) + "\" must be " + std::string(what)};
}

constexpr double kLargestExactInteger = 9007199254740991.0;  // 2^53 - 1

}  // namespace

bool depth_within(const nlohmann::json& value, std::size_t limit) {
    // Depth-first without recursion, so that a deep value cannot exhaust the stack here.
    std::vector<std::pair<const nlohmann::json*, std::size_t>> pending{{&value, 0}};
    while (!pending.empty()) {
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

std::string to_json_text(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

Result<Message> parse_message(std::string_view text) {
    if (text.size() > kMaxMessageBytes) {
        return Error{"the message is longer than " + std::to_string(kMaxMessageBytes) + " bytes"};
    }
    nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        return Error{"the message is not a JSON object"};
    }
    if (!depth_within(parsed, kMaxMessageDepth)) {
        return Error{"the message nests deeper than " + std::to_string(kMaxMessageDepth) +
                     " levels"};
    }
    const auto text_field = [&parsed](const char* key) -> const std::string* {
        const auto found = parsed.find(key);
        return found != parsed.end() && found->is_string() ? found->get_ptr<const std::string*>()
                                                           : nullptr;
    };
    const std::string* name = text_field("name");
    const std::string* url = text_field("url");
    const std::string* document = text_field("document");
    if (name == nullptr || url == nullptr || document == nullptr) {
        return Error{"the message lacks its name, url or document"};
    }
    Message message{*name, nlohmann::json::object(), *url, *document};
    if (const auto args = parsed.find("args"); args != parsed.end() && !args->is_null()) {
        if (!args->is_object()) {
            return Error{"the arguments of request \"" + *name + "\" must be an object"};
        }
        message.args = std::move(*args);
    }
    return message;
}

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
        if (static_cast<double>(id) <= kLargestExactInteger) {
            return id;
        }
    } else if (value->is_number_integer()) {
        if (value->get<std::int64_t>() >= 0) {
            return static_cast<std::uint64_t>(value->get<std::int64_t>());
        }
    } else if (value->is_number_float()) {
        const double number = value->get<double>();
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
    return value->get<double>();
}

}  // namespace keluna::shell::bridge
