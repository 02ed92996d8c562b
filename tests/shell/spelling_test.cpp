// Spell-checking languages from the locale.
#include <gtest/gtest.h>

#include "shell/features/spelling.hpp"

namespace keluna::shell::features {
namespace {

TEST(SpellingLanguages, FollowTheLocaleAsTheCLibraryReadsIt) {
    using Languages = std::vector<std::string>;
    const std::optional<std::string_view> unset;
    const struct {
        LocaleEnvironment environment;
        Languages languages;
    } cases[] = {
        {{unset, unset, unset, "de_DE.UTF-8"}, {"de_DE"}},
        {{unset, unset, unset, "sr_RS@latin"}, {"sr_RS"}},
        {{unset, unset, unset, "es_419.UTF-8"}, {"es_419"}},
        {{unset, unset, unset, "fil_PH.UTF-8"}, {"fil_PH"}},
        // LC_ALL, then LC_MESSAGES, then LANG; an empty one does not count.
        {{unset, "fr_FR.UTF-8", "it_IT.UTF-8", "de_DE.UTF-8"}, {"fr_FR"}},
        {{unset, "", "it_IT.UTF-8", "de_DE.UTF-8"}, {"it_IT"}},
        {{unset, "", "", "de_DE.UTF-8"}, {"de_DE"}},
        // LANGUAGE comes first, its bare languages take the locale's country where they match.
        {{"de:en_GB:en", unset, unset, "de_AT.UTF-8"}, {"de_AT", "en_GB", "en"}},
        {{"nl_BE:fr", unset, unset, "nl_BE.UTF-8"}, {"nl_BE", "fr"}},
        {{"", unset, unset, "pt_BR.UTF-8"}, {"pt_BR"}},
        {{"::pt_BR:", unset, unset, "pt_BR.UTF-8"}, {"pt_BR"}},
        // The plain locale names no language, and the C library ignores LANGUAGE with it.
        {{unset, unset, unset, "C"}, {"en_US"}},
        {{unset, unset, unset, "POSIX"}, {"en_US"}},
        {{unset, unset, unset, "C.UTF-8"}, {"en_US"}},
        {{"de_DE", unset, unset, "C.UTF-8"}, {"en_US"}},
        {{"de_DE", "C", unset, "fr_FR.UTF-8"}, {"en_US"}},
        {{unset, unset, unset, unset}, {"en_US"}},
        // What is not a language tag is dropped.
        {{"../../etc:DE_de:e:english:de_DEU:de_de", unset, unset, "xx-YY"}, {"en_US"}},
        {{unset, unset, unset, "de_DE.UTF-8\n"}, {"de_DE"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(spelling_languages(c.environment), c.languages)
            << c.environment.language.value_or("-") << " | " << c.environment.lc_all.value_or("-")
            << " | " << c.environment.lc_messages.value_or("-") << " | "
            << c.environment.lang.value_or("-");
    }
}

}  // namespace
}  // namespace keluna::shell::features
