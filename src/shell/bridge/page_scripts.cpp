/*
 * Builds the entry script by calling the entry function with two JSON name lists: first requests
 * that add listeners, then those that remove them.
 */
#include "shell/bridge/page_scripts.hpp"

#include "shell/bridge/catalogue.hpp"
#include "shell/text/script_call.hpp"

namespace keluna::shell::bridge {

std::string page_entry_script() {
    return text::script_call(page_entry_function(),
                             {request_names_json(PageRole::adds_listener),
                              request_names_json(PageRole::removes_listener)});
}

}  // namespace keluna::shell::bridge
