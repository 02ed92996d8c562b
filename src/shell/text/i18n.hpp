// The texts a person sees, in the person's language: each is marked where it is written and
// looked up, when it is shown, in the shell's message catalogue for the locale (LANGUAGE, then
// LC_ALL, LC_MESSAGES or LANG), as the desktop's programs do. A text with no catalogue, or no
// entry in it, is shown in English. Lines on standard error are not marked: they stay English,
// for logs and bug reports.
//
//   _("Reload")                       a text, looked up where it is used
//   N_("Reload")                      marked in a table, looked up with _() where it is shown
//   C_("verb", "Open")                an English text that needs two translations: the first
//                                     argument tells them apart (and the translator which)
//   ngettext("{count} download", "{count} downloads", n)   a text with a count
//
// A text made of pieces is one sentence with named placeholders ("{product} wants to know your
// location"), filled in by fill(), so that a translation can put them where its language needs
// them. A comment that begins with "TRANSLATORS:" right before a marked text reaches the
// translator beside it. po/ holds the catalogues; the build makes their template from the marks.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace keluna::shell {

// The catalogue's name (its file is <locale folder>/<language>/LC_MESSAGES/<domain>.mo).
[[nodiscard]] const char* text_domain() noexcept;

// Where the catalogues are, for this process; texts come out as UTF-8 whatever the locale's
// character set. Only the folder is noted: nothing is read until the first text is looked up.
void bind_text_domain(const std::string& locale_folder);

// The text in the person's language.
[[nodiscard]] const char* _(const char* text) noexcept;
// The same for a table's text (N_), which has no terminating zero of its own to rely on.
[[nodiscard]] std::string_view _(std::string_view text);

// Marks a text for translation without looking it up: for tables of texts.
constexpr const char* N_(const char* text) noexcept {
    return text;
}

// The text in the person's language, told apart from the same English text by `context`.
[[nodiscard]] const char* C_(const char* context, const char* text);

// The form of `singular` or `plural` that the person's language uses for `count`.
[[nodiscard]] const char* ngettext(const char* singular, const char* plural,
                                   unsigned long count) noexcept;

}  // namespace keluna::shell

namespace keluna::shell::text {

// `pattern` with each "{name}" of `values` replaced by its value. A placeholder without a value
// stays as it is; a value is put in as it is, never read for placeholders itself.
[[nodiscard]] std::string fill(
    std::string_view pattern,
    std::initializer_list<std::pair<std::string_view, std::string_view>> values);

}  // namespace keluna::shell::text
