/*
 * Turns the user's locale settings into an ordered list of dictionary names without duplicates.
 * The first non-empty value of lc_all, lc_messages and lang gives the message locale; the entries
 * of language, when they count, go ahead of it. Each candidate passes through parse_tag, and those
 * that do not have the shape of a dictionary name are dropped. The result holds at least one name,
 * because the fallback fills an empty list.
 */
#include "shell/features/spelling.hpp"

#include <algorithm>

namespace keluna::shell::features {
namespace {

bool is_lower(char c) {
    return c >= 'a' && c <= 'z';
}
bool is_upper(char c) {
    return c >= 'A' && c <= 'Z';
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// "ll" or "lll", then optionally "_CC" or "_DDD" (a region number): the shape of the
// dictionaries' names. nullopt for anything else.
struct Tag {
    std::string_view language;
    std::string_view country;  // empty when absent
};

std::optional<Tag> parse_tag(std::string_view locale) {
    // The codeset and the modifier say nothing about the language's words.
    locale = locale.substr(0, locale.find_first_of(".@"));
    const auto underscore = locale.find('_');
    const std::string_view language = locale.substr(0, underscore);
    const std::string_view country =
        underscore == std::string_view::npos ? std::string_view{} : locale.substr(underscore + 1);
    // "C", "POSIX" and an empty text fail here, so they never become a dictionary name.
    if (language.size() < 2 || language.size() > 3 ||
        !std::all_of(language.begin(), language.end(), is_lower)) {
        return std::nullopt;
    }
    // A bare trailing underscore, as in "de_", is refused too: its country is empty and fits
    // neither length.
    if (underscore != std::string_view::npos &&
        !((country.size() == 2 && std::all_of(country.begin(), country.end(), is_upper)) ||
          (country.size() == 3 && std::all_of(country.begin(), country.end(), is_digit)))) {
        return std::nullopt;
    }
    return Tag{language, country};
}

}  // namespace

std::vector<std::string> spelling_languages(const LocaleEnvironment& environment) {
    std::string_view messages;
    for (const auto& variable : {environment.lc_all, environment.lc_messages, environment.lang}) {
        if (variable && !variable->empty()) {
            messages = *variable;
            break;
        }
    }
    const auto messages_tag = parse_tag(messages);

    std::vector<std::string_view> wanted;
    // The C library reads LANGUAGE only when the locale is not the plain "C" one.
    const bool plain =
        messages.empty() || messages == "C" || messages == "POSIX" || messages.starts_with("C.");
    if (!plain && environment.language) {
        std::string_view list = *environment.language;
        while (!list.empty()) {
            const auto colon = list.find(':');
            // An empty piece, as in "de::en", is pushed as well; parse_tag rejects it later.
            wanted.push_back(list.substr(0, colon));
            list.remove_prefix(colon == std::string_view::npos ? list.size() : colon + 1);
        }
    }
    // Last, so that it ranks below the entries of LANGUAGE.
    wanted.push_back(messages);

    std::vector<std::string> languages;
    for (std::string_view locale : wanted) {
        const auto tag = parse_tag(locale);
        if (!tag) {
            continue;
        }
        std::string name(tag->language);
        if (!tag->country.empty()) {
            name += "_";
            name += tag->country;
        } else if (messages_tag && messages_tag->language == tag->language &&
                   !messages_tag->country.empty()) {
            // A bare language borrows the message locale's country: LANGUAGE "de:en" with LANG
            // "de_AT.UTF-8" gives "de_AT", "en"; the final "de_AT" is a duplicate.
            name += "_";
            name += messages_tag->country;
        }
        // Compared after the country is filled in; the first occurrence keeps its rank.
        if (std::find(languages.begin(), languages.end(), name) == languages.end()) {
            languages.push_back(std::move(name));
        }
    }
    if (languages.empty()) {
        languages.emplace_back(kFallbackSpellingLanguage);
    }
    return languages;
}

}  // namespace keluna::shell::features
