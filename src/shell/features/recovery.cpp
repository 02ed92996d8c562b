#include "shell/features/recovery.hpp"

#include <algorithm>

#include "shell/text/i18n.hpp"
#include "shell/text/markup.hpp"
#include "shell/text/message_text.hpp"

namespace keluna::shell::features {
namespace {

// The page's words are marked for the catalogues here and looked up when the page is made; the
// line on standard error stays English.
struct FailureWords {
    const char* summary;    // what went wrong, for the page
    const char* hint;       // what the person can do
    std::string_view name;  // a few words for the line on standard error
};

FailureWords words(LoadFailure failure) {
    switch (failure) {
        case LoadFailure::no_network:
            return {N_("This computer is not connected to a network."),
                    N_("Check the network connection. The page loads again by itself when the "
                       "network is back."),
                    "no network"};
        case LoadFailure::host_not_found:
            return {N_("The server could not be found."),
                    N_("Check the network connection. The page is tried again by itself."),
                    "host not found"};
        case LoadFailure::connection_refused:
            return {N_("The server refused the connection."),
                    N_("It may be restarting or down for maintenance. The page is tried again by "
                       "itself."),
                    "connection refused"};
        case LoadFailure::timed_out:
            return {N_("The server did not answer in time."),
                    N_("It may be busy, or the network may be slow. The page is tried again by "
                       "itself."),
                    "timed out"};
        case LoadFailure::connection_closed:
            return {N_("The connection to the server was closed unexpectedly."),
                    N_("The page is tried again by itself."), "connection closed"};
        case LoadFailure::untrusted_certificate:
            return {N_("The server's certificate is not trusted, so the page was not loaded."),
                    N_("Someone may be trying to intercept the connection, or the server is set "
                       "up wrongly. Check the network you are on."),
                    "untrusted certificate"};
        case LoadFailure::engine_ended:
            return {N_("The page stopped working twice in a row."),
                    // TRANSLATORS: "Try again" is the page's button, as it is translated there.
                    N_("Choose Try again to load it once more."), "the web process ended again"};
        case LoadFailure::unsupported_scheme:
            return {N_("This kind of address cannot be opened in the window."),
                    N_("The page that led here asked for an address that only another program "
                       "could open. Go back to the page you came from."),
                    "unsupported address"};
        case LoadFailure::other:
            break;
    }
    return {N_("The page could not be loaded."), N_("The page is tried again by itself."),
            "load failed"};
}

constexpr unsigned kFirstDelaySeconds = 2;
constexpr unsigned kLongestDelaySeconds = 60;

}  // namespace

std::chrono::seconds retry_delay(unsigned attempt) {
    unsigned seconds = kFirstDelaySeconds;
    for (unsigned i = 0; i < attempt && seconds < kLongestDelaySeconds; ++i) {
        seconds *= 2;
    }
    return std::chrono::seconds(std::min(seconds, kLongestDelaySeconds));
}

bool retries_by_itself(LoadFailure failure) {
    return failure != LoadFailure::engine_ended && failure != LoadFailure::unsupported_scheme;
}

std::string_view failure_summary(LoadFailure failure) {
    return _(words(failure).summary);
}

std::string error_page_html(std::string_view product_name, LoadFailure failure,
                            const url::Url& address) {
    const FailureWords text = words(failure);
    const std::string product = text::escape_html(product_name);
    std::string html;
    html.reserve(2048);
    html += "<!doctype html><html lang=\"";
    // TRANSLATORS: the language of this catalogue's texts as web pages name it ("de", "fr",
    // "pt-BR"): the error page tells the browser engine (hyphenation, a screen reader's voice).
    html += text::escape_html(C_("language tag", "en"));
    html += "\"><head><meta charset=\"utf-8\">";
    html += "<meta name=\"color-scheme\" content=\"light dark\"><title>";
    html += product;
    html +=
        "</title><style>"
        "body{font:15px/1.5 system-ui,sans-serif;margin:0;display:flex;min-height:100vh;"
        "align-items:center;justify-content:center}"
        "main{max-width:34em;padding:2em}"
        "h1{font-size:1.1em;letter-spacing:.08em;opacity:.7;margin:0 0 1em}"
        "h2{font-size:1.4em;margin:0 0 .5em}"
        "dl{display:grid;grid-template-columns:auto 1fr;gap:.2em 1em;opacity:.8}"
        "dd{margin:0;overflow-wrap:anywhere}"
        "button{font:inherit;padding:.4em 1.4em;margin-top:1em}"
        "</style></head><body><main><h1>";
    html += product;
    html += "</h1><h2>";
    html += text::escape_html(_(text.summary));
    html += "</h2><p>";
    html += text::escape_html(_(text.hint));
    html += "</p><dl><dt>";
    // TRANSLATORS: beside the host name of the server that could not be reached.
    html += text::escape_html(_("Server"));
    html += "</dt><dd>";
    html += text::escape_html(address.hostname());
    html += "</dd><dt>";
    // TRANSLATORS: beside the web address that could not be loaded.
    html += text::escape_html(_("Address"));
    html += "</dt><dd>";
    html += text::escape_html(text::url_for_message(address));
    // Try again loads the whole address that failed, query and fragment included (a sign-in
    // callback needs them); it is held in the button, never shown. Replacing keeps the error
    // page out of the history.
    html += "</dd></dl><button id=\"try-again\" autofocus value=\"";
    html += text::escape_html(address.href());
    html += "\" onclick=\"location.replace(this.value)\">";
    html += text::escape_html(_("Try again"));
    html += "</button></main></body></html>";
    return html;
}

std::string failure_message(LoadFailure failure, const url::Url& address) {
    std::string line = "could not load ";
    line += text::url_for_message(address);
    line += ": ";
    line += words(failure).name;
    return line;
}

}  // namespace keluna::shell::features
