// The engine of one bridge request: which window a request names, and carrying events into the
// sender's page.
#include "shell/gtk/bridge/engine.hpp"

#include "shell/gtk/bridge/host.hpp"

namespace keluna::shell::gtk {

Result<std::shared_ptr<ShellWindow>> GtkEngine::target(const Arguments& args) const {
    auto label = args.optional_string("label");
    if (!label) {
        return label.error();
    }
    if (!label.value()) {
        return sender_;
    }
    if (auto window = host_.windows.find(*label.value())) {
        return window;
    }
    return Error{"there is no window labelled \"" + *label.value() + "\""};
}

EventHandler GtkEngine::delivery(const std::string& document, bridge::ListenerId id,
                                 const std::string& event) {
    return [window = std::weak_ptr<ShellWindow>(sender_), world = world_, document, id,
            event](std::string_view payload) {
        const auto live = window.lock();
        if (!live) {
            return;
        }
        const std::string detail = bridge::event_detail(id, event, payload);
        GVariantBuilder arguments;
        g_variant_builder_init(&arguments, G_VARIANT_TYPE_VARDICT);
        g_variant_builder_add(&arguments, "{sv}", "document",
                              g_variant_new_string(document.c_str()));
        g_variant_builder_add(&arguments, "{sv}", "detail", g_variant_new_string(detail.c_str()));
        webkit_web_view_call_async_javascript_function(
            live->view(), "__kelunaBridgeDeliver(document, detail);", -1,
            g_variant_builder_end(&arguments), world.c_str(), nullptr, nullptr, nullptr, nullptr);
    };
}

}  // namespace keluna::shell::gtk
