// The backend's front, linked into the executable: with GIO only, it hands a start's links to
// the instance that is already running, or loads the GTK module and builds the application.
#include <dlfcn.h>
#include <gio/gio.h>

#include <fstream>
#include <iterator>

#include "shell/gtk/module.hpp"

namespace keluna::shell::gtk {
namespace {

// The arguments the system started the process with (links from the desktop file's %u among
// them). They belong to the shell's delivery of links, not to the program.
std::vector<std::string> process_arguments() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> arguments;
    std::size_t start = 0;
    while (start < all.size()) {
        const std::size_t end = all.find('\0', start);
        arguments.push_back(all.substr(start, end - start));
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    if (arguments.empty()) {
        arguments.emplace_back("keluna");
    }
    return arguments;
}

// The running instance's object path, as GApplication derives it from the identifier.
std::string object_path(const std::string& identifier) {
    std::string path = "/" + identifier;
    for (char& c : path) {
        if (c == '.') {
            c = '/';
        } else if (c == '-') {
            c = '_';
        }
    }
    return path;
}

// What the window system needs to let the running instance raise its window.
GVariant* platform_data() {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
    for (const auto& [variable, key] : {std::pair{"DESKTOP_STARTUP_ID", "desktop-startup-id"},
                                        std::pair{"XDG_ACTIVATION_TOKEN", "activation-token"}}) {
        const char* value = g_getenv(variable);
        if (value != nullptr && g_utf8_validate(value, -1, nullptr)) {
            g_variant_builder_add(&builder, "{sv}", key, g_variant_new_string(value));
        }
    }
    return g_variant_builder_end(&builder);
}

// Hands the links (or, without any, an activation) to the running instance. False when there
// is none, or it could not be reached, or the arguments are not links only: the start then
// goes on as the application itself, and GtkApplication sorts out any race.
bool hand_over(const std::string& identifier, const std::vector<std::string>& arguments) {
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (arguments[i].starts_with('-')) {
            return false;  // options are the application's to read and reject
        }
    }
    g_autoptr(GDBusConnection) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (bus == nullptr) {
        return false;
    }
    g_autoptr(GVariant) owned = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", g_variant_new("(s)", identifier.c_str()), G_VARIANT_TYPE("(b)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    gboolean has_owner = FALSE;
    if (owned == nullptr) {
        return false;
    }
    g_variant_get(owned, "(b)", &has_owner);
    if (!has_owner) {
        return false;
    }

    const std::string path = object_path(identifier);
    GVariant* parameters = nullptr;
    const char* method = "Activate";
    if (arguments.size() > 1) {
        // The same URIs GApplication makes of its command line.
        GVariantBuilder uris;
        g_variant_builder_init(&uris, G_VARIANT_TYPE_STRING_ARRAY);
        for (std::size_t i = 1; i < arguments.size(); ++i) {
            g_autoptr(GFile) file = g_file_new_for_commandline_arg(arguments[i].c_str());
            g_autofree char* uri = g_file_get_uri(file);
            g_variant_builder_add(&uris, "s", uri);
        }
        parameters = g_variant_new("(as@a{sv})", &uris, platform_data());
        method = "Open";
    } else {
        parameters = g_variant_new("(@a{sv})", platform_data());
    }
    g_autoptr(GVariant) reply = g_dbus_connection_call_sync(
        bus, identifier.c_str(), path.c_str(), "org.freedesktop.Application", method, parameters,
        nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, nullptr);
    return reply != nullptr;
}

class HandedOver final : public Application {
public:
    int run() override { return 0; }
};

}  // namespace
}  // namespace keluna::shell::gtk

namespace keluna::shell {

Result<std::unique_ptr<Application>> build_application(Builder::Parts parts, Context context) {
    std::vector<std::string> arguments = gtk::process_arguments();
    if (gtk::hand_over(context.settings.identifier, arguments)) {
        return std::unique_ptr<Application>(std::make_unique<gtk::HandedOver>());
    }
    // Found through the executable's run path: next to it in the build tree, in the library
    // folder of the installation. Never unloaded.
    void* module = dlopen(gtk::kModuleFile, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* reason = dlerror();
        return Error{std::string("the GTK backend could not be loaded: ") +
                     (reason != nullptr ? reason : gtk::kModuleFile)};
    }
    auto entry = reinterpret_cast<gtk::ModuleEntry>(dlsym(module, gtk::kModuleEntry));
    if (entry == nullptr) {
        return Error{std::string("the GTK backend has no entry point ") + gtk::kModuleEntry};
    }
    Result<std::unique_ptr<Application>> result = Error{"the GTK backend built nothing"};
    entry(parts, context, arguments, result);
    return result;
}

}  // namespace keluna::shell
