#include "shell/features/host_bar.hpp"

#include "shell/links/schemes.hpp"
#include "shell/text/characters.hpp"
#include "shell/text/i18n.hpp"

namespace keluna::shell::features {
namespace {

bool has_site(const url::Url& page) {
    return page.origin() != "null";
}

}  // namespace

std::string cut_in_the_middle(std::string_view host, std::size_t longest) {
    if (host.size() <= longest || longest < 3) {
        return std::string(host);
    }
    const std::size_t kept = longest - 1;
    const std::size_t head = (kept + 1) / 2;
    std::string out(host.substr(0, head));
    out.append(text::kEllipsis);
    out.append(host.substr(host.size() - (kept - head)));
    return out;
}

std::optional<std::string> host_bar_text(const url::Url& page, const url::Url* creator,
                                         std::string_view portal_origin) {
    const url::Url* site = &page;
    if (!has_site(page)) {
        // about:blank before anything was shown names no one; after a page, it is that
        // page's doing.
        if (creator == nullptr) {
            if (page.href() == "about:blank") {
                return std::nullopt;
            }
        } else if (has_site(*creator)) {
            site = creator;
        }
    }
    const std::string origin = site->origin();
    if (origin == portal_origin) {
        return std::nullopt;
    }
    if (origin == "null") {
        // No site to name: the kind of page, which is never the portal.
        return std::string(page.scheme()) + ":";
    }
    // The origin's own scheme and host: a blob: page's are those of the page that made it.
    const auto inner = url::parse(origin);
    const url::Url& named = inner ? *inner : *site;
    const std::string host = cut_in_the_middle(named.host_and_port(), kLongestShownHost);
    if (links::is_encrypted_web_scheme(named.scheme())) {
        return host;
    }
    // TRANSLATORS: the bar above a page of another site that came over plain http; {host} is
    // its host, such as "example.com".
    return text::fill(_("Not secure \u2014 {host}"), {{"host", host}});
}

}  // namespace keluna::shell::features
