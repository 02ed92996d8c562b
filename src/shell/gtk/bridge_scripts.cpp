/*
 * Builds the script text that calls the page's entry function with the catalogue's listener
 * request names.
 */
#include "shell/gtk/bridge_scripts.hpp"

#include "shell/bridge/catalogue.hpp"
#include "shell/script_call.hpp"

namespace keluna::shell::gtk {

// Arguments go by position: the names that add listeners first, then those that remove them.
std::string page_entry_script() {
    return script_call(page_entry_function(),
                       {bridge::request_names_json(bridge::PageRole::adds_listener),
                        bridge::request_names_json(bridge::PageRole::removes_listener)});
}

}  // namespace keluna::shell::gtk
