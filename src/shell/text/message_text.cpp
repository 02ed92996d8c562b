#include "shell/text/message_text.hpp"

#include "shell/text/characters.hpp"

namespace keluna::shell::text {

std::string cut_for_message(std::string_view text) {
    std::string out;
    std::size_t characters = 0;
    std::size_t kept_before_last = 0;  // bytes of `out` holding the first limit - 1 characters
    while (!text.empty() && characters <= kMessageTextLimit) {
        if (characters == kMessageTextLimit - 1) {
            kept_before_last = out.size();
        }
        const std::size_t length = character_length(text);
        const std::string_view character = text.substr(0, length == 0 ? 1 : length);
        out += length != 0 && !is_control_character(character) ? character : kReplacement;
        text.remove_prefix(character.size());
        ++characters;
    }
    if (characters > kMessageTextLimit) {
        out.resize(kept_before_last);
        out += kEllipsis;
    }
    return out;
}

std::string url_for_message(const url::Url& target, UrlShape shape) {
    std::string text(target.scheme());
    if (shape == UrlShape::scheme_host_path) {
        text += "://";
        // The host with its port, as the URL's "host" names it: a link to another port of the
        // same host is another address.
        text += target.host_and_port();
        text += target.pathname();
        return cut_for_message(text);
    }
    text += ':';
    if (const auto host = target.host()) {
        text += "//";
        text += *host;
        if (const auto port = target.port()) {
            text += ':';
            text += std::to_string(*port);
        }
    } else if (!target.has_opaque_path() && target.pathname().starts_with("//")) {
        // As the serialisation writes it, so that the path is not read as a host.
        text += "/.";
    }
    std::string_view path = target.pathname();
    if (target.scheme() == "data") {
        // The path of a data: URL is its content; its media type says enough.
        path = path.substr(0, path.find(','));
    }
    text += path;
    return cut_for_message(text);
}

std::string text_for_message(std::string_view text) {
    text = text.substr(0, text.find_first_of("?#"));
    std::string kept(text);
    if (const auto authority = kept.find("//"); authority != std::string::npos) {
        const auto end = kept.find('/', authority + 2);
        const auto at = kept.rfind('@', end == std::string::npos ? std::string::npos : end);
        if (at != std::string::npos && at > authority) {
            kept.erase(authority + 2, at + 1 - (authority + 2));
        }
    }
    return cut_for_message(kept);
}

}  // namespace keluna::shell::text
