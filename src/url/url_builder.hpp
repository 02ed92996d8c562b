// Internal access to a Url's representation, and the pieces shared by the parser and the setters.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "url/scheme.hpp"
#include "url/url.hpp"

namespace keluna::url {

struct UrlBuilder {
    using Layout = Url::Layout;
    static constexpr std::uint32_t kAbsent = Url::kAbsent;

    static std::string& buffer(Url& url) noexcept { return url.buffer_; }
    static Layout& layout(Url& url) noexcept { return url.layout_; }
    static const Layout& layout(const Url& url) noexcept { return url.layout_; }
};

namespace detail {

// Inputs longer than this fail to parse, so that every offset fits in 32 bits even when each byte
// grows to a nine-character escape.
inline constexpr std::size_t kMaxInputLength = std::size_t{64} << 20;

// The components of a URL, viewing into some buffer; setters change one and rebuild.
struct Components {
    std::string_view scheme;
    SchemeType scheme_type = SchemeType::other;
    std::string_view username;
    std::string_view password;
    HostKind host_kind = HostKind::absent;
    std::string_view host;
    std::optional<std::uint16_t> port;
    std::string_view path;  // serialised, without the "/." marker
    bool opaque_path = false;
    std::optional<std::string_view> query;
    std::optional<std::string_view> fragment;
};

Components decompose(const Url& url);

// Serialises `components` into `url` (the components may view into url's own buffer). Returns
// false and leaves `url` unchanged when the result would be too long.
bool assemble(Url& url, const Components& components);

// Adds or removes the "/." that goes between a missing host and a path starting with an empty
// segment followed by another ("sc:/.//x"), so that the path does not read as an authority.
void fix_path_marker(Url& url);

// The input without ASCII tab or newline; `storage` holds the copy when one is needed.
std::string_view remove_tab_newline(std::string_view input, std::string& storage);

}  // namespace detail
}  // namespace keluna::url
