/*
 * Filters the query of a mailto: link field by field, comparing decoded names but copying the raw
 * text of the fields it keeps. A link with nothing to drop is returned as it came.
 */
#include "routing/mail_link.hpp"

#include <string>
#include <string_view>

#include "url/search_params.hpp"

namespace keluna {
namespace {

bool names_an_attachment(std::string_view field) {
    // The name as a mail client reads it: escapes decoded, "+" a blank.
    const auto decoded = url::parse_search_params(field.substr(0, field.find('=')));
    // An empty field, as between two ampersands, has no name to compare.
    if (decoded.empty()) {
        return false;
    }
    std::string name = decoded.front().first;
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return name == "attach" || name == "attachment";
}

}  // namespace

url::Url without_attachments(const url::Url& link) {
    const auto query = link.query();
    if (link.scheme() != "mailto" || !query) {
        return link;
    }
    std::string kept;
    bool dropped = false;
    std::string_view rest = *query;
    while (true) {
        const auto end = rest.find('&');
        const std::string_view field = rest.substr(0, end);
        if (names_an_attachment(field)) {
            dropped = true;
        } else if (!field.empty()) {
            // The separator goes in only between kept fields: "subject=a&attach=b&body=c" becomes
            // "subject=a&body=c".
            if (!kept.empty()) {
                kept += '&';
            }
            kept += field;
        }
        if (end == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(end + 1);
    }
    // Empty fields alone do not count as a change, so they vanish only when an attachment field
    // goes too.
    if (!dropped) {
        return link;
    }
    url::Url cleaned = link;
    cleaned.set_query(kept.empty() ? std::nullopt : std::optional<std::string_view>(kept));
    return cleaned;
}

}  // namespace keluna
