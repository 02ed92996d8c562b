/*
 * Takes a version apart from its right end and puts it back together. parse cuts off the build,
 * then the pre-release, and needs three dotted numbers in what is left; the first piece that fails
 * its check gives nullopt. An empty suffix such as "1.2.3-" fails too, so after a parse an empty
 * field can only mean an absent one, as to_string reads it.
 */
#include "shell/text/semver.hpp"

#include <charconv>

namespace keluna::shell::text {
namespace {

bool is_identifier_char(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// Dot-separated non-empty identifiers; numeric ones in a pre-release have no leading zero.
bool valid_identifiers(std::string_view text, bool numeric_without_leading_zero) {
    if (text.empty()) {
        return false;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = text.find('.', start);
        const std::string_view part = text.substr(
            start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (part.empty()) {
            return false;
        }
        bool numeric = true;
        for (char c : part) {
            if (!is_identifier_char(c)) {
                return false;
            }
            numeric = numeric && c >= '0' && c <= '9';
        }
        // In a pre-release "0" and "0a" pass but "01" does not; in a build "01" passes.
        if (numeric_without_leading_zero && numeric && part.size() > 1 && part[0] == '0') {
            return false;
        }
        // A trailing dot, as in "rc.", is caught one round later, when the part after it is empty.
        if (dot == std::string_view::npos) {
            return true;
        }
        start = dot + 1;
    }
}

bool parse_number(std::string_view text, std::uint64_t& out) {
    if (text.empty() || (text.size() > 1 && text[0] == '0')) {
        return false;
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc{} && end == text.data() + text.size();
}

}  // namespace

std::optional<SemVer> SemVer::parse(std::string_view text) {
    SemVer version;
    // The '+' is looked for first because a build may hold '-': the dash in "1.2.3+a-b" starts no
    // pre-release.
    const std::size_t plus = text.find('+');
    if (plus != std::string_view::npos) {
        version.build = std::string(text.substr(plus + 1));
        if (!valid_identifiers(version.build, false)) {
            return std::nullopt;
        }
        text = text.substr(0, plus);
    }
    const std::size_t dash = text.find('-');
    if (dash != std::string_view::npos) {
        version.pre_release = std::string(text.substr(dash + 1));
        if (!valid_identifiers(version.pre_release, true)) {
            return std::nullopt;
        }
        text = text.substr(0, dash);
    }
    const std::size_t first = text.find('.');
    // npos is passed on as it is, since npos + 1 would wrap to 0 and search from the start again.
    const std::size_t second = first == std::string_view::npos ? first : text.find('.', first + 1);
    if (second == std::string_view::npos) {
        return std::nullopt;
    }
    if (!parse_number(text.substr(0, first), version.major) ||
        !parse_number(text.substr(first + 1, second - first - 1), version.minor) ||
        !parse_number(text.substr(second + 1), version.patch)) {
        return std::nullopt;
    }
    return version;
}

std::string SemVer::to_string() const {
    std::string text =
        std::to_string(major) + '.' + std::to_string(minor) + '.' + std::to_string(patch);
    if (!pre_release.empty()) {
        text += '-' + pre_release;
    }
    if (!build.empty()) {
        text += '+' + build;
    }
    return text;
}

}  // namespace keluna::shell::text
