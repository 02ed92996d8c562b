// The backend's front, linked into the executable: with GIO only, it hands a start's links to
// the instance that is already running, or loads the GTK module and builds the application.
#include <dlfcn.h>
#include <gio/gio.h>

#include <linux/limits.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "shell/gtk/app/module.hpp"
#include "shell/gtk/startup/startup_trace.hpp"
#include "shell/links/command_line.hpp"
#include "shell/links/delivery_bounds.hpp"
#include "shell/system/read_file.hpp"
#include "shell/text/i18n.hpp"
#include "shell/text/output.hpp"

namespace keluna::shell::gtk {
namespace {

// The arguments the system started the process with (links from the desktop file's %u among
// them). They belong to the shell's delivery of links, not to the program.
std::vector<std::string> process_arguments() {
    // The kernel holds a process's arguments within a quarter of its stack limit; the bound only
    // keeps the read finite.
    constexpr std::size_t kMostArgumentBytes = std::size_t{64} << 20;
    const auto read = system::read_regular_file("/proc/self/cmdline", kMostArgumentBytes);
    const std::string all = read ? std::string(read->begin(), read->end()) : std::string();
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

// How long a start waits for the running instance to take its links, in all.
constexpr gint kHandOverTimeoutMs = 5000;

enum class HandOver { none, done, no_answer };

// Hands the links (or, without any, an activation) to the running instance within
// kHandOverTimeoutMs. `none` when there is no running instance, or it could not be reached: the
// start then goes on as the application itself, and GtkApplication sorts out any race.
// `no_answer` when it holds the name but did not answer in time (stopped, or hung).
HandOver hand_over(const std::string& identifier, const std::vector<std::string>& links) {
    g_autoptr(GDBusConnection) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (bus == nullptr) {
        return HandOver::none;
    }
    const gint64 deadline = g_get_monotonic_time() + gint64{kHandOverTimeoutMs} * 1000;
    const auto remaining_ms = [deadline] {
        return static_cast<gint>(std::max<gint64>(1, (deadline - g_get_monotonic_time()) / 1000));
    };
    g_autoptr(GError) error = nullptr;
    g_autoptr(GVariant) owned = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", g_variant_new("(s)", identifier.c_str()), G_VARIANT_TYPE("(b)"),
        G_DBUS_CALL_FLAGS_NONE, remaining_ms(), nullptr, &error);
    gboolean has_owner = FALSE;
    if (owned == nullptr) {
        return g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT) ? HandOver::no_answer
                                                                        : HandOver::none;
    }
    g_variant_get(owned, "(b)", &has_owner);
    if (!has_owner) {
        return HandOver::none;
    }

    const std::string path = object_path(identifier);
    GVariant* parameters = nullptr;
    const char* method = "Activate";
    if (!links.empty()) {
        // The same URIs GApplication makes of its command line.
        GVariantBuilder uris;
        g_variant_builder_init(&uris, G_VARIANT_TYPE_STRING_ARRAY);
        for (const std::string& link : links) {
            g_autoptr(GFile) file = g_file_new_for_commandline_arg(link.c_str());
            g_autofree char* uri = g_file_get_uri(file);
            if (uri != nullptr && g_utf8_validate(uri, -1, nullptr)) {
                g_variant_builder_add(&uris, "s", uri);
            }
        }
        parameters = g_variant_new("(as@a{sv})", &uris, platform_data());
        method = "Open";
    } else {
        parameters = g_variant_new("(@a{sv})", platform_data());
    }
    g_autoptr(GVariant) reply = g_dbus_connection_call_sync(
        bus, identifier.c_str(), path.c_str(), "org.freedesktop.Application", method, parameters,
        nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, remaining_ms(), nullptr, &error);
    if (reply != nullptr) {
        return HandOver::done;
    }
    return g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT) ? HandOver::no_answer
                                                                    : HandOver::none;
}

// The folder of the catalogues of the shell's texts that go with `module`, as the loader found
// it through the executable's run path: the build's own beside the build tree's module, so that
// a shell run from the build shows them; otherwise the installation's, at the place the
// installation gives them relative to the module, so that an installation under any prefix
// finds its own. Empty when the loader cannot say where the module is (the texts stay English).
std::string locale_folder(void* module) {
    char folder[PATH_MAX] = {};
    if (dlinfo(module, RTLD_DI_ORIGIN, folder) != 0) {
        return {};
    }
    std::error_code error;
    if (std::filesystem::equivalent(folder, KELUNA_BUILD_MODULE_FOLDER, error)) {
        return KELUNA_BUILD_LOCALE_FOLDER;
    }
    return std::string(folder) + "/" + KELUNA_LOCALE_FOLDER_FROM_MODULE;
}

// A start that ends without becoming the application: it writes its text, if any, to `stream`
// and ends with `status`.
class Answered final : public Application {
public:
    Answered(std::FILE* stream, std::string text, int status)
        : stream_(stream), text_(std::move(text)), status_(status) {}
    Result<int> run() override {
        if (!text_.empty()) {
            text::write_text(stream_, text_);
        }
        return status_;
    }

private:
    std::FILE* stream_;
    std::string text_;
    int status_;
};

}  // namespace
}  // namespace keluna::shell::gtk

namespace keluna::shell {

Result<std::unique_ptr<Application>> build_application(Builder::Parts parts, Context context) {
    gtk::startup_step("front");
    // First, while this is the only thread: it sets environment variables.
    gtk::GlFreeStart gl_free_start = gtk::GlFreeStart::begin();
    std::vector<std::string> arguments = gtk::process_arguments();
    links::CommandLine command = links::read_command_line(arguments, context.package_info);
    switch (command.action) {
        case links::CommandLine::Action::version:
        case links::CommandLine::Action::help:
            return std::unique_ptr<Application>(
                std::make_unique<gtk::Answered>(stdout, std::move(command.text), 0));
        case links::CommandLine::Action::refuse:
            return std::unique_ptr<Application>(std::make_unique<gtk::Answered>(
                stderr, std::move(command.text), command.exit_status));
        case links::CommandLine::Action::run:
            break;
    }
    // The same bounds and messages as for links that reach the running instance over the bus.
    links::TakenLinks taken = links::take_links(command.links);
    text::write_lines(stderr, taken.dropped);
    switch (gtk::hand_over(context.settings.identifier, taken.links)) {
        case gtk::HandOver::done:
            return std::unique_ptr<Application>(std::make_unique<gtk::Answered>(stdout, "", 0));
        case gtk::HandOver::no_answer:
            return std::unique_ptr<Application>(std::make_unique<gtk::Answered>(
                stderr, "the running " + context.settings.product_name + " did not answer\n", 1));
        case gtk::HandOver::none:
            break;
    }
    gtk::startup_step("no running instance");
    // The module gets the program as started and the links only: it reads no options.
    arguments.resize(1);
    arguments.insert(arguments.end(), taken.links.begin(), taken.links.end());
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
    // Only where the catalogues are is noted here: the first text looked up reads its own.
    if (const std::string folder = gtk::locale_folder(module); !folder.empty()) {
        bind_text_domain(folder);
    }
    gtk::startup_step("module loaded");
    Result<std::unique_ptr<Application>> result = Error{"the GTK backend built nothing"};
    entry(parts, context, arguments, gl_free_start, result);
    return result;
}

}  // namespace keluna::shell
