// mailto: links as the mail client gets them.
#pragma once

#include "url/url.hpp"

namespace keluna {

// The link without its "attach" and "attachment" fields (any letter case, escaped or not):
// mail clients that honour them attach a local file of the page's choosing to a new message.
// Other fields keep their text and order; other schemes pass unchanged.
[[nodiscard]] url::Url without_attachments(const url::Url& link);

}  // namespace keluna
