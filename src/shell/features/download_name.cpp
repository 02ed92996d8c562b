#include "shell/features/download_name.hpp"

#include <cstdint>

#include "shell/text/characters.hpp"

namespace keluna::shell::features {
namespace {

// Extensions longer than this are part of the name for cutting: "report.2024-final-version"
// keeps no extension of its own.
constexpr std::size_t kLongestExtension = 16;

bool is_space(char c) {
    return c == ' ' || c == '\t';
}

// The longest prefix of `text` of at most `limit` bytes that ends on a character boundary.
std::string_view cut_at_character(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) {
        return text;
    }
    std::size_t end = limit;
    while (end > 0 && (static_cast<std::uint8_t>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return text.substr(0, end);
}

// Where the extension starts ("." included), or the name's size when it has none.
std::size_t extension_start(std::string_view name) {
    const auto dot = name.rfind('.');
    return dot == std::string_view::npos || dot == 0 ? name.size() : dot;
}

}  // namespace

std::string safe_download_name(std::string_view suggested) {
    std::string name;
    name.reserve(suggested.size());
    while (!suggested.empty()) {
        const std::size_t length = text::character_length(suggested);
        if (length == 0) {
            suggested.remove_prefix(1);
            continue;
        }
        const std::string_view character = suggested.substr(0, length);
        suggested.remove_prefix(length);
        if (character == "/" || character == "\\") {
            name += '_';
        } else if (!text::is_control_character(character)) {
            name += character;
        }
    }
    // A leading dot hides the file (and "." or ".." name folders); leading and trailing blanks
    // make a name that looks like another one.
    const auto first = name.find_first_not_of(". \t");
    name.erase(0, first == std::string::npos ? name.size() : first);
    while (!name.empty() && is_space(name.back())) {
        name.pop_back();
    }
    if (name.size() > kDownloadNameLimit) {
        const std::size_t dot = extension_start(name);
        const std::string extension =
            name.size() - dot <= kLongestExtension ? name.substr(dot) : std::string();
        std::string stem(
            cut_at_character(std::string_view(name).substr(0, name.size() - extension.size()),
                             kDownloadNameLimit - extension.size()));
        while (!stem.empty() && is_space(stem.back())) {
            stem.pop_back();
        }
        name = stem + extension;
    }
    return name.empty() ? std::string("download") : name;
}

std::string numbered_download_name(std::string_view name, unsigned number) {
    const std::size_t dot = extension_start(name);
    std::string numbered(name.substr(0, dot));
    numbered += " (";
    numbered += std::to_string(number);
    numbered += ')';
    numbered += name.substr(dot);
    return numbered;
}

}  // namespace keluna::shell::features
