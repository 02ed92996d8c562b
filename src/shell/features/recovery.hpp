// What the window does when the portal cannot be reached or its engine ends: the kinds of
// failure, the automatic retry's schedule and the shell's own error page. No engine types.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "url/url.hpp"

namespace keluna::shell::features {

// Why a main-frame load failed, in the terms the error page speaks to a person.
enum class LoadFailure {
    no_network,
    host_not_found,
    connection_refused,
    timed_out,
    connection_closed,
    untrusted_certificate,
    engine_ended,
    // An address of a kind the window does not open (an unknown scheme): trying again would
    // only fail again.
    unsupported_scheme,
    other,
};

// The delay before automatic retry number `attempt` (0 for the first): it doubles from 2 s
// and stays at 60 s, so a portal that is down for long is asked once a minute.
std::chrono::seconds retry_delay(unsigned attempt);

// Whether the window retries by itself after this failure. After the engine ended twice in a
// row it waits for the person: reloading again could only crash again. An address the window
// cannot open stays so.
bool retries_by_itself(LoadFailure failure);

// The plain words for a failure, in the person's language: what went wrong (as the error page's
// heading says it).
std::string_view failure_summary(LoadFailure failure);

// The error page: self-contained HTML (no remote resource) in the person's language (its
// texts, and the language it names) with the product name, the words for the failure, the
// host, the address as messages name it (text::url_for_message: user info, query and fragment
// may hold passwords, tokens or sign-in codes) and a "Try again" button that loads the whole
// failed address again (held in the button, not shown).
std::string error_page_html(std::string_view product_name, LoadFailure failure,
                            const url::Url& address);

// The one line written on standard error when the error page is shown.
std::string failure_message(LoadFailure failure, const url::Url& address);

}  // namespace keluna::shell::features
