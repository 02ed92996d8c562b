/*
 * Builds the page script as a call of the link-opening function, with the protocols as its one
 * JSON argument.
 */
#include "shell/links/link_opener_script.hpp"

#include <nlohmann/json.hpp>

#include "shell/bridge/arguments.hpp"
#include "shell/text/script_call.hpp"

namespace keluna::shell::links {

std::string link_opener_script(const std::vector<std::string>& protocols) {
    return text::script_call(link_opener_function(), {bridge::to_json_text(protocols)});
}

}  // namespace keluna::shell::links
