/*
 * Shortens oversized link deliveries while they are still D-Bus messages. bound_open_calls
 * installs cut_open_call on a connection, and is_open_call picks out the messages that concern it.
 * Everything else, and a call within the bound, passes through untouched; a longer one is replaced
 * by a copy with a shorter first argument.
 */
#include "shell/gtk/app/open_bounds.hpp"

#include <string_view>

#include "shell/links/delivery_bounds.hpp"
#include "shell/text/output.hpp"

namespace keluna::shell::gtk {
namespace {

bool is_open_call(GDBusMessage* message) {
    if (g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
        return false;
    }
    // The interface is optional in a D-Bus method call, so it can be null; a call without one is
    // left as it is.
    const char* member = g_dbus_message_get_member(message);
    const char* interface = g_dbus_message_get_interface(message);
    if (member == nullptr || interface == nullptr || std::string_view(member) != "Open") {
        return false;
    }
    const std::string_view name(interface);
    return name == "org.freedesktop.Application" || name == "org.gtk.Application";
}

// Runs in GDBus's worker thread, for every message the connection receives or sends; owns
// `message` and returns the one to go on with.
GDBusMessage* cut_open_call(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer) {
    if (!incoming || !is_open_call(message)) {
        return message;
    }
    GVariant* body = g_dbus_message_get_body(message);
    if (body == nullptr || !g_variant_is_of_type(body, G_VARIANT_TYPE_TUPLE) ||
        g_variant_n_children(body) == 0) {
        return message;
    }
    g_autoptr(GVariant) uris = g_variant_get_child_value(body, 0);
    if (!g_variant_is_of_type(uris, G_VARIANT_TYPE_STRING_ARRAY)) {
        return message;
    }
    // Of a serialised array, the count and each element are read without walking the rest.
    const gsize count = g_variant_n_children(uris);
    // A call with exactly the bound passes whole; one link more and it is rebuilt without its
    // last.
    if (count <= links::kMaxLinksPerDelivery) {
        return message;
    }
    // A message can be locked against changes, so the new body goes into a copy, which keeps the
    // headers and serial that the reply depends on.
    GDBusMessage* cut = g_dbus_message_copy(message, nullptr);
    if (cut == nullptr) {
        g_object_unref(message);
        return nullptr;  // dropped whole: better than handed on unbounded
    }
    GVariantBuilder kept;
    g_variant_builder_init(&kept, G_VARIANT_TYPE_STRING_ARRAY);
    for (gsize i = 0; i < links::kMaxLinksPerDelivery; ++i) {
        g_autoptr(GVariant) uri = g_variant_get_child_value(uris, i);
        g_variant_builder_add_value(&kept, uri);
    }
    GVariantBuilder arguments;
    g_variant_builder_init(&arguments, G_VARIANT_TYPE_TUPLE);
    g_variant_builder_add_value(&arguments, g_variant_builder_end(&kept));
    // Starts at 1 because the links are argument 0. The rest must follow in order for the
    // signature to stay the same: from (as, s, a{sv}), the hint and the platform data are carried
    // over.
    for (gsize i = 1; i < g_variant_n_children(body); ++i) {
        g_autoptr(GVariant) argument = g_variant_get_child_value(body, i);
        g_variant_builder_add_value(&arguments, argument);
    }
    g_dbus_message_set_body(cut, g_variant_builder_end(&arguments));
    text::write_line(stderr, links::too_many_links_line(count));
    // Released only now, because body is borrowed from the message and was read up to the loop
    // above.
    g_object_unref(message);
    return cut;
}

}  // namespace

void bound_open_calls(GDBusConnection* bus) {
    // Only messages that arrive after this call are bounded. The filter's id is not kept, so it
    // stays for as long as the connection does.
    g_dbus_connection_add_filter(bus, &cut_open_call, nullptr, nullptr);
}

}  // namespace keluna::shell::gtk
