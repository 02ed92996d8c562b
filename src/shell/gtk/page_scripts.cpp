/*
 * Builds a user script for the chosen frames and script world and hands it to the content manager.
 */
#include "shell/gtk/page_scripts.hpp"

namespace keluna::shell::gtk {

void add_page_script(WebKitUserContentManager* content, const std::string& source,
                     bool main_frame_only, const char* world) {
    const auto frames = main_frame_only ? WEBKIT_USER_CONTENT_INJECT_TOP_FRAME
                                        : WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES;
    // Both lists of address patterns are null, so the script is not limited to certain addresses.
    g_autoptr(WebKitUserScript) script =
        world != nullptr
            ? webkit_user_script_new_for_world(source.c_str(), frames,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                               nullptr, nullptr)
            : webkit_user_script_new(source.c_str(), frames,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    // The manager takes its own reference; g_autoptr drops this one.
    webkit_user_content_manager_add_script(content, script);
}

}  // namespace keluna::shell::gtk
