// The languages that editable fields are spell-checked in: the person's, from the locale.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace keluna::shell::features {

// The locale variables as the environment has them (nullopt when unset).
struct LocaleEnvironment {
    std::optional<std::string_view> language;     // LANGUAGE
    std::optional<std::string_view> lc_all;       // LC_ALL
    std::optional<std::string_view> lc_messages;  // LC_MESSAGES
    std::optional<std::string_view> lang;         // LANG
};

// Used when the locale names no language ("C", "POSIX", nothing set).
inline constexpr std::string_view kFallbackSpellingLanguage = "en_US";

// The languages in the C library's order of preference: the locale of messages comes from the
// first of LC_ALL, LC_MESSAGES and LANG that is set and not empty; unless it is "C" or
// "POSIX", LANGUAGE's list (separated by ":") comes before it. Each is given as the spell
// checker's dictionaries are named: "de_DE.UTF-8" and "de_DE@euro" give "de_DE"; a bare "de"
// takes the locale's country where the locale is of the same language ("de" with LANG=de_AT
// gives "de_AT"). Names that are no language tag are dropped, as are repeats; when nothing is
// left, kFallbackSpellingLanguage. Languages without an installed dictionary are skipped by
// the spell checker itself.
[[nodiscard]] std::vector<std::string> spelling_languages(const LocaleEnvironment& environment);

}  // namespace keluna::shell::features
