#include "url/host.hpp"

#include "url/ascii.hpp"
#include "url/idna.hpp"
#include "url/ipv4.hpp"
#include "url/ipv6.hpp"
#include "url/percent_encode.hpp"

namespace keluna::url::detail {
namespace {

std::optional<HostKind> parse_opaque_host(std::string& out, std::string_view input) {
    for (char c : input) {
        // The whole input is checked before the first write, so a failure has nothing to undo.
        if (has_class(c, kForbiddenHost))
            return std::nullopt;
    }
    if (input.empty())
        return HostKind::empty;
    append_percent_encoded(out, input, EncodeSet::c0_control);
    return HostKind::opaque;
}

// Lower-cases an all-ASCII domain straight into `out`; false on a forbidden domain code point.
bool append_ascii_domain(std::string& out, std::string_view domain) {
    const std::size_t start = out.size();
    out.resize(start + domain.size());
    char* dst = out.data() + start;
    for (char c : domain) {
        if (has_class(c, kForbiddenDomain)) {
            out.resize(start);
            return false;
        }
        *dst++ = to_lower(c);
    }
    return true;
}

}  // namespace

std::optional<HostKind> parse_host(std::string& out, std::string_view input, bool is_opaque) {
    if (!input.empty() && input.front() == '[') {
        if (input.size() < 2 || input.back() != ']')
            return std::nullopt;
        // "[]" passes the bracket test and fails here, since empty text yields no pieces.
        const auto address = parse_ipv6(input.substr(1, input.size() - 2));
        if (!address)
            return std::nullopt;
        out.push_back('[');
        append_ipv6(out, *address);
        out.push_back(']');
        return HostKind::ipv6;
    }
    if (is_opaque)
        return parse_opaque_host(out, input);

    std::string decoded;
    // May be pointed at "decoded" below, which therefore has to live as long as this view.
    std::string_view domain = input;
    if (input.find('%') != std::string_view::npos) {
        append_percent_decoded(decoded, input);
        domain = decoded;
    }
    if (domain.empty())
        return std::nullopt;

    const std::size_t start = out.size();
    if (is_ascii(domain)) {
        if (!append_ascii_domain(out, domain))
            return std::nullopt;
    } else {
        auto ascii = domain_to_ascii(domain, false);
        if (!ascii)
            return std::nullopt;
        out.append(*ascii);
    }

    // A view into "out" that must not be read after the resize below, so the address is parsed
    // into a value first.
    const std::string_view written(out.data() + start, out.size() - start);
    if (ends_in_a_number(written)) {
        const auto address = parse_ipv4(written);
        out.resize(start);
        if (!address)
            return std::nullopt;
        append_ipv4(out, *address);
        return HostKind::ipv4;
    }
    return HostKind::domain;
}

}  // namespace keluna::url::detail
