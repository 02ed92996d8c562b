/*
 * Reads a page's accept attribute into a file chooser filter. Each comma-separated token is
 * trimmed, lower-cased and sorted into suffixes or media types, and a token that is neither is
 * dropped. The page's media types are then compared, as a set, with the engine's, which pass the
 * same checks. If they agree, the page's filter is kept with its suffixes; otherwise only the
 * engine's types remain. The display name is made last, from whichever filter won.
 */
#include "shell/features/uploads.hpp"

#include <algorithm>

#include "shell/text/i18n.hpp"

namespace keluna::shell::features {
namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    std::ranges::transform(out, out.begin(), [](unsigned char c) {
        // Only ASCII letters change, whatever the locale, so the bytes of a UTF-8 character pass
        // through intact.
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return out;
}

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view kSpace = " \t\n\r\f";
    const auto first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) {
        return {};
    }
    // A character other than a space exists here, so the last one is found too: " .pdf " has first
    // 1 and last 4, which gives length 4.
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// Upper case is refused, so callers must pass text through lower() first. "*" is no token
// character either.
bool is_token_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           std::string_view("!#$&-^_.+").find(c) != std::string_view::npos;
}

bool is_alphanumeric(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// "type/subtype" of token characters that start with a letter or digit, or "type/*".
bool is_mime_type(std::string_view text) {
    const auto slash = text.find('/');
    // With both halves known to be non-empty, the front() calls below are valid.
    if (slash == std::string_view::npos || slash == 0 || slash + 1 == text.size()) {
        return false;
    }
    const std::string_view type = text.substr(0, slash);
    const std::string_view subtype = text.substr(slash + 1);
    return is_alphanumeric(type.front()) && std::ranges::all_of(type, is_token_character) &&
           (subtype == "*" ||
            (is_alphanumeric(subtype.front()) && std::ranges::all_of(subtype, is_token_character)));
}

// ".pdf", ".tar.gz": a dot, then letters, digits and inner dots; no path, no pattern.
bool is_extension(std::string_view text) {
    return text.size() > 1 && text.front() == '.' && text.back() != '.' &&
           std::ranges::all_of(text.substr(1), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
                      c == '_' || c == '+';
           });
}

void add_once(std::vector<std::string>& list, std::string item) {
    if (std::ranges::find(list, item) == list.end()) {
        list.push_back(std::move(item));
    }
}

}  // namespace

UploadFilter upload_filter(std::string_view accept,
                           const std::vector<std::string>& engine_mime_types) {
    UploadFilter from_page;
    std::size_t tokens = 0;
    while (!accept.empty() && tokens < kMostAcceptTokens) {
        const auto comma = accept.find(',');
        const std::string_view raw = trimmed(accept.substr(0, comma));
        // Dropping the token before any check makes each round shorten the input, so the loop ends
        // even when the token is skipped.
        accept = comma == std::string_view::npos ? std::string_view() : accept.substr(comma + 1);
        if (raw.empty() || raw.size() > kMostAcceptTokenLength) {
            // Skipped tokens do not count towards the limit: "a/b,,.pdf" uses two of the 32.
            continue;
        }
        ++tokens;
        const std::string token = lower(raw);
        if (is_extension(token)) {
            add_once(from_page.suffixes, token.substr(1));
        } else if (is_mime_type(token)) {
            add_once(from_page.mime_types, token);
        }
    }

    std::vector<std::string> engine;
    for (const std::string& type : engine_mime_types) {
        if (is_mime_type(lower(type))) {
            add_once(engine, lower(type));
        }
    }
    // Takes its list by value, so the comparison ignores order while the filter itself keeps the
    // page's order.
    auto sorted = [](std::vector<std::string> list) {
        std::ranges::sort(list);
        return list;
    };
    UploadFilter filter;
    // Two empty lists agree as well: accept=".pdf" with no engine types keeps the suffix.
    if (sorted(from_page.mime_types) == sorted(engine)) {
        filter = std::move(from_page);
    } else {
        filter.mime_types = std::move(engine);
    }

    // Named by what it lets through, as far as a line in the chooser holds.
    constexpr std::size_t kMostNamed = 6;
    std::vector<std::string> kinds;
    for (const std::string& suffix : filter.suffixes) {
        kinds.push_back("." + suffix);
    }
    kinds.insert(kinds.end(), filter.mime_types.begin(), filter.mime_types.end());
    std::string listed;
    for (std::size_t i = 0; i < kinds.size() && i < kMostNamed; ++i) {
        listed += (i == 0 ? "" : ", ") + kinds[i];
    }
    // Seven kinds give the first six and then the ellipsis; exactly six give no ellipsis.
    if (kinds.size() > kMostNamed) {
        listed += ", \u2026";
    }
    if (!listed.empty()) {
        // TRANSLATORS: the file chooser's first filter; {kinds} lists extensions and media
        // types (".pdf, image/png").
        filter.name = text::fill(_("Files the page accepts ({kinds})"), {{"kinds", listed}});
    }
    return filter;
}

}  // namespace keluna::shell::features
