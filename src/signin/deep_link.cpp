#include "signin/deep_link.hpp"

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "shell/text/message_text.hpp"

namespace keluna {
namespace {

constexpr std::string_view kCallbackHost = "auth";
constexpr std::string_view kCallbackPath = "/callback";

// Accepts exactly one flat array of strings; anything else stops the parse. Reading events
// instead of building a document keeps hostile nesting from costing stack or memory.
class StringArrayReader final : public nlohmann::json_sax<nlohmann::json> {
public:
    std::vector<std::string> items;

    bool null() override { return false; }
    bool boolean(bool) override { return false; }
    bool number_integer(number_integer_t) override { return false; }
    bool number_unsigned(number_unsigned_t) override { return false; }
    bool number_float(number_float_t, const string_t&) override { return false; }
    bool string(string_t& value) override {
        if (depth_ != 1) {
            return false;
        }
        items.push_back(std::move(value));
        return true;
    }
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override { return false; }
    bool key(string_t&) override { return false; }
    bool end_object() override { return false; }
    bool start_array(std::size_t) override { return ++depth_ == 1; }
    bool end_array() override {
        --depth_;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception&) override {
        return false;
    }

private:
    int depth_ = 0;
};

std::optional<std::vector<url::Url>> read_links(std::string_view payload) {
    // nlohmann's reader takes a NUL byte for the end of the input: what follows it would go
    // unread instead of making the payload fail.
    if (payload.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    StringArrayReader reader;
    // Strict: nothing but JSON white space may follow the closing bracket.
    if (!nlohmann::json::sax_parse(payload, &reader, nlohmann::json::input_format_t::json, true)) {
        return std::nullopt;
    }
    std::vector<url::Url> links;
    links.reserve(reader.items.size());
    for (const std::string& text : reader.items) {
        auto link = url::parse(text);
        if (!link) {
            return std::nullopt;
        }
        links.push_back(std::move(*link));
    }
    return links;
}

}  // namespace

std::optional<url::Url> sign_in_callback_target(const url::Url& portal_url, std::string_view scheme,
                                                const url::Url& link) {
    if (link.scheme() != scheme) {
        return std::nullopt;
    }
    if (link.host() != kCallbackHost || link.pathname() != kCallbackPath) {
        return std::nullopt;
    }
    url::Url target = portal_url;
    target.set_pathname("/");
    target.set_query(link.query());
    target.set_fragment(link.fragment());
    return target;
}

std::vector<shell::LinkAction> handle_deep_link_event(const url::Url& portal_url,
                                                      std::string_view scheme,
                                                      std::string_view payload) {
    const auto links = read_links(payload);
    if (!links) {
        return {};
    }
    std::vector<shell::LinkAction> actions;
    actions.reserve(links->size());
    for (const url::Url& link : *links) {
        if (auto target = sign_in_callback_target(portal_url, scheme, link)) {
            actions.emplace_back(shell::LoadLink{std::move(*target)});
            continue;
        }
        // Never the query or the fragment: they may carry a sign-in result.
        actions.emplace_back(shell::IgnoreLink{
            "ignoring deep link " +
            shell::text::url_for_message(link, shell::text::UrlShape::scheme_host_path)});
    }
    return actions;
}

}  // namespace keluna
