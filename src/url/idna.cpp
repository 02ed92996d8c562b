#include "url/idna.hpp"

#include <unicode/uidna.h>

#include <cstdint>
#include <memory>

#include "url/ascii.hpp"
#include "url/url.hpp"
#include "url/utf8.hpp"

namespace keluna::url {
namespace detail {
namespace {

struct IdnaCloser {
    void operator()(UIDNA* idna) const noexcept { uidna_close(idna); }
};
using IdnaPtr = std::unique_ptr<UIDNA, IdnaCloser>;

IdnaPtr open_uts46(std::uint32_t options) {
    UErrorCode status = U_ZERO_ERROR;
    IdnaPtr idna(uidna_openUTS46(options, &status));
    if (U_FAILURE(status))
        return nullptr;
    return idna;
}

// ICU objects are immutable after creation and safe to share between threads; the function-local
// statics are initialised once, thread-safely, on first use.
const UIDNA* uts46(bool strict) {
    constexpr std::uint32_t kCommon =
        UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII;
    if (strict) {
        static const IdnaPtr instance = open_uts46(kCommon | UIDNA_USE_STD3_RULES);
        return instance.get();
    }
    static const IdnaPtr instance = open_uts46(kCommon);
    return instance.get();
}

// Errors that ICU reports whatever the options, but that CheckHyphens=false and
// VerifyDnsLength=false do not count.
constexpr std::uint32_t kLenientIgnored =
    UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG |
    UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

}  // namespace

std::optional<std::string> unicode_to_ascii(std::string_view domain, bool strict) {
    const UIDNA* idna = uts46(strict);
    // Deviation from the URL Standard, which puts no bound on a domain: a name longer than
    // kMaxIdnaInputBytes is refused here, before ICU sees it. ICU's whole-name conversion costs
    // time quadratic in the number of labels (about 7 s for 1 MB of "é."), and no resolver takes
    // a name of more than 255 octets, whose Unicode form is at most 4 bytes a character.
    if (idna == nullptr || domain.size() > kMaxIdnaInputBytes) {
        return std::nullopt;
    }
    // One call suffices. UTS #46 mapping makes at most 6 code points of one byte of UTF-8
    // (U+FDFA: 3 bytes, 18 code points); below the cap, a Punycode delta is under 36^10 / 2, so
    // no code point takes more than 10 characters; labels add "xn--" and the dots stay.
    std::string result(domain.size() * kMaxIdnaExpansion + 64, '\0');
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const std::int32_t length = uidna_nameToASCII_UTF8(
        idna, domain.data(), static_cast<std::int32_t>(domain.size()), result.data(),
        static_cast<std::int32_t>(result.size()), &info, &status);
    if (U_FAILURE(status) || length < 0 || static_cast<std::size_t>(length) > result.size())
        return std::nullopt;  // a buffer overflow included, though the bound above rules it out
    std::uint32_t errors = info.errors;
    if (!strict)
        errors &= ~kLenientIgnored;
    if (errors != 0)
        return std::nullopt;
    result.resize(static_cast<std::size_t>(length));
    return result;
}

}  // namespace detail

std::optional<std::string> domain_to_ascii(std::string_view domain, bool be_strict) {
    using namespace detail;
    std::optional<std::string> result;
    if (!be_strict && is_ascii(domain)) {
        // An all-ASCII domain is only lower-cased, whatever ToASCII would say (web compatibility).
        result.emplace(domain);
        for (char& c : *result)
            c = to_lower(c);
    } else {
        // Ill-formed UTF-8 would decode to U+FFFD, which UTS #46 disallows.
        if (!is_valid_utf8(domain))
            return std::nullopt;
        result = unicode_to_ascii(domain, be_strict);
        if (!result)
            return std::nullopt;
    }
    if (result->empty())
        return std::nullopt;
    for (char c : *result) {
        if (has_class(c, kForbiddenDomain))
            return std::nullopt;
    }
    return result;
}

}  // namespace keluna::url
