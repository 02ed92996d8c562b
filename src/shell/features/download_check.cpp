/*
 * Judges a finished download by comparing the length the response announced with the bytes
 * received. judge_download trims both header values, compares when the encoding leaves the body as
 * it is and the length parses, and otherwise answers whole, because nothing contradicts it. Its
 * helpers keep no state, so the same arguments give the same verdict.
 */
#include "shell/features/download_check.hpp"

#include <charconv>

namespace keluna::shell::features {
namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && is_blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// The announced length: digits only, as HTTP writes it; anything else announces nothing.
std::optional<std::uint64_t> length_of(std::string_view text) {
    text = trimmed(text);
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that is no digit, so the end check turns down
    // "12abc" and "12, 12"; a sign fails at once, and a number past 64 bits sets the error.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

DownloadEnd judge_download(std::optional<std::string_view> content_length,
                           std::string_view content_encoding, std::uint64_t received) {
    const std::string_view encoding = trimmed(content_encoding);
    if (!content_length || !(encoding.empty() || equals_ignoring_case(encoding, "identity"))) {
        return DownloadEnd::whole;
    }
    const auto announced = length_of(*content_length);
    if (!announced) {
        return DownloadEnd::whole;
    }
    if (received < *announced) {
        return DownloadEnd::cut_off;
    }
    return received > *announced ? DownloadEnd::longer : DownloadEnd::whole;
}

}  // namespace keluna::shell::features
