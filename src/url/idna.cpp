#include "url/idna.hpp"

#include <unicode/uidna.h>

#include <cstdint>
#include <limits>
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
    if (idna == nullptr ||
        domain.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() / 4)) {
        return std::nullopt;
    }
    std::string result(domain.size() * 2 + 64, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        UIDNAInfo info = UIDNA_INFO_INITIALIZER;
        const std::int32_t length = uidna_nameToASCII_UTF8(
            idna, domain.data(), static_cast<std::int32_t>(domain.size()), result.data(),
            static_cast<std::int32_t>(result.size()), &info, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0 && length > 0) {
            result.assign(static_cast<std::size_t>(length), '\0');
            continue;
        }
        if (U_FAILURE(status))
            return std::nullopt;
        std::uint32_t errors = info.errors;
        if (!strict)
            errors &= ~kLenientIgnored;
        if (errors != 0)
            return std::nullopt;
        result.resize(static_cast<std::size_t>(length));
        return result;
    }
    return std::nullopt;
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
