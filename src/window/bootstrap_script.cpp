#include "window/bootstrap_script.hpp"

#include <nlohmann/json.hpp>

#include "shell/links/schemes.hpp"
#include "shell/text/script_call.hpp"

namespace keluna {
namespace {

// Values go in as JSON text: an object literal and a string literal. Invalid UTF-8 is
// replaced rather than rejected, so composing never fails.
std::string json_text(const nlohmann::ordered_json& value) {
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace

std::string home_host(const url::Url& portal_url) {
    std::string host(portal_url.host().value_or(""));
    if (const auto port = portal_url.port()) {
        host += ':';
        host += std::to_string(*port);
    }
    return host;
}

std::string page_bootstrap_script(std::string_view version, const url::Url& portal_url) {
    nlohmann::ordered_json marker;
    marker["platform"] = std::string(kDesktopPlatform);
    marker["version"] = std::string(version);

    return shell::text::script_call(page_bootstrap_function(),
                                    {json_text(marker), json_text(home_host(portal_url)),
                                     json_text(shell::links::bootstrap_click_protocols())});
}

}  // namespace keluna
