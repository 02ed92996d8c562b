#include "shell/text/i18n.hpp"

#include <libintl.h>

#include <algorithm>

namespace keluna::shell {

const char* text_domain() noexcept {
    return KELUNA_TEXT_DOMAIN;
}

void bind_text_domain(const std::string& locale_folder) {
    bindtextdomain(KELUNA_TEXT_DOMAIN, locale_folder.c_str());
    // GTK, the bars and the error page take UTF-8, whatever the locale's own character set.
    bind_textdomain_codeset(KELUNA_TEXT_DOMAIN, "UTF-8");
}

// The empty text is never looked up: a catalogue keeps its own description under it.

const char* _(const char* text) noexcept {
    return *text == '\0' ? text : dgettext(KELUNA_TEXT_DOMAIN, text);
}

std::string_view _(std::string_view text) {
    if (text.empty()) {
        return text;
    }
    const std::string key(text);
    const char* found = dgettext(KELUNA_TEXT_DOMAIN, key.c_str());
    // Without a translation the lookup answers with the key itself, which goes with `key`.
    return found == key.c_str() ? text : std::string_view(found);
}

const char* C_(const char* context, const char* text) {
    // The catalogue holds such a text under its context, an EOT character and the text.
    std::string key(context);
    key += '\004';
    key += text;
    const char* found = dgettext(KELUNA_TEXT_DOMAIN, key.c_str());
    return found == key.c_str() ? text : found;
}

const char* ngettext(const char* singular, const char* plural, unsigned long count) noexcept {
    return dngettext(KELUNA_TEXT_DOMAIN, singular, plural, count);
}

}  // namespace keluna::shell

namespace keluna::shell::text {

std::string fill(std::string_view pattern,
                 std::initializer_list<std::pair<std::string_view, std::string_view>> values) {
    std::string out;
    out.reserve(pattern.size());
    std::size_t at = 0;
    while (at < pattern.size()) {
        const std::size_t open = pattern.find('{', at);
        if (open == std::string_view::npos) {
            break;
        }
        const std::size_t close = pattern.find('}', open + 1);
        if (close == std::string_view::npos) {
            break;
        }
        const std::string_view name = pattern.substr(open + 1, close - open - 1);
        const auto* value = std::find_if(values.begin(), values.end(),
                                         [name](const auto& entry) { return entry.first == name; });
        out.append(pattern.substr(at, open - at));
        if (value == values.end()) {
            // Not ours: the brace is kept and the search goes on after it, so that "{{count}"
            // still finds "{count}".
            out += '{';
            at = open + 1;
            continue;
        }
        out.append(value->second);
        at = close + 1;
    }
    out.append(pattern.substr(at));
    return out;
}

}  // namespace keluna::shell::text
