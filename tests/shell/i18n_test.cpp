// The shell's texts as the person's language has them: looked up in the catalogue of the
// language the locale names, and English where there is no translation.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "shell/text/i18n.hpp"

namespace keluna::shell {
namespace {

// A process that asks for German, as LANGUAGE=de with the C library's UTF-8 locale does, and
// the catalogue of tests/shell/i18n.
class German : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(setenv("LANGUAGE", "de", 1), 0);
        ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
        bind_text_domain(KELUNA_TEST_LOCALE_FOLDER);
    }
    void TearDown() override {
        unsetenv("LANGUAGE");
        std::setlocale(LC_ALL, "C");
    }
};

TEST_F(German, TextsComeFromTheCatalogue) {
    EXPECT_STREQ(_("Reload"), "Neu laden");
    EXPECT_STREQ(C_("verb", "Open"), "Öffnen");
    EXPECT_STREQ(ngettext("{count} download", "{count} downloads", 1), "{count} Download");
    EXPECT_STREQ(ngettext("{count} download", "{count} downloads", 3), "{count} Downloads");
    // A table's text is a view: no terminating zero of its own.
    const std::string_view table = "ReloadAll";
    EXPECT_EQ(_(table.substr(0, 6)), "Neu laden");
}

TEST_F(German, TextsWithoutTranslationStayEnglish) {
    const char* stop = "Stop";
    EXPECT_EQ(_(stop), stop);
    // The same English text in another context is another text.
    EXPECT_STREQ(C_("noun", "Open"), "Open");
    EXPECT_STREQ(C_("verb", "Close"), "Close");
    const std::string_view table = "StopAll";
    EXPECT_EQ(_(table.substr(0, 4)), "Stop");
    // The catalogue's own description is kept under the empty text: never shown.
    EXPECT_STREQ(_(""), "");
    EXPECT_EQ(_(std::string_view()), "");
}

TEST(Untranslated, TheCLocaleShowsEnglish) {
    bind_text_domain(KELUNA_TEST_LOCALE_FOLDER);
    EXPECT_STREQ(_("Reload"), "Reload");
    EXPECT_STREQ(C_("verb", "Open"), "Open");
    EXPECT_STREQ(ngettext("{count} download", "{count} downloads", 3), "{count} downloads");
}

TEST(Fill, PutsValuesInTheirPlaces) {
    const struct {
        std::string_view pattern;
        std::string_view expected;
    } cases[] = {
        {"{product} möchte Ihren Standort wissen", "KELUNA möchte Ihren Standort wissen"},
        {"« {file} » enregistré", "« report.pdf » enregistré"},
        {"{file} ({percent} %)", "report.pdf (45 %)"},
        {"{product}{product}", "KELUNAKELUNA"},
        // Not a placeholder of this text: left as it is.
        {"{other} and {product}", "{other} and KELUNA"},
        {"{{product}}", "{KELUNA}"},
        {"{product", "{product"},
        {"}{", "}{"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text::fill(c.pattern,
                             {{"product", "KELUNA"}, {"file", "report.pdf"}, {"percent", "45"}}),
                  c.expected)
            << c.pattern;
    }
    // A value is put in as it is, even where it looks like a placeholder itself.
    EXPECT_EQ(text::fill("Saved {file}", {{"file", "{file}{product}"}, {"product", "X"}}),
              "Saved {file}{product}");
}

}  // namespace
}  // namespace keluna::shell
