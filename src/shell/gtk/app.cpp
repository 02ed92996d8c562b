// The application: GtkApplication on the GLib main loop, its set-up step, and the deep link
// facility fed by GApplication's "open".
#include <nlohmann/json.hpp>

#include <algorithm>

#include "shell/fatal.hpp"
#include "shell/gtk/bridge_scripts.hpp"
#include "shell/gtk/guard.hpp"
#include "shell/gtk/internal.hpp"
#include "shell/gtk/module.hpp"

namespace keluna::shell::gtk {
namespace {

// Tests ASCII only, independent of the locale: "x-app" passes, "1app" and "app:" do not.
bool is_valid_scheme(std::string_view scheme) {
    if (scheme.empty() || !g_ascii_isalpha(scheme.front())) {
        return false;
    }
    return std::all_of(scheme.begin(), scheme.end(), [](char c) {
        return g_ascii_isalnum(c) || c == '+' || c == '-' || c == '.';
    });
}

// Lets the caller own the application through a unique_ptr while ShellApp stays in a shared_ptr,
// which shared_from_this() in on_startup needs.
class Runner final : public Application {
public:
    explicit Runner(std::shared_ptr<ShellApp> app) : app_(std::move(app)) {}
    int run() override { return app_->run(); }

private:
    std::shared_ptr<ShellApp> app_;
};

}  // namespace

// Only stores what it is given; the steps that can fail are in initialise(), which must succeed
// before run().
ShellApp::ShellApp(Builder::Parts parts, Context context, std::vector<std::string> arguments)
    : parts_(parts),
      arguments_(std::move(arguments)),
      settings_(std::move(context.settings)),
      package_(std::move(context.package_info)) {}

// The signal handlers hold this object as a plain pointer, and GTK or GLib may keep the objects
// alive longer, so they are disconnected first. The session is null if nobody asked for it.
ShellApp::~ShellApp() {
    if (application_) {
        g_signal_handlers_disconnect_by_data(application_.get(), this);
    }
    if (network_session_) {
        g_signal_handlers_disconnect_by_data(network_session_.get(), this);
    }
}

// Checks the settings before creating the GtkApplication, so a bad setting returns an error with
// application_ still empty. Call it once: a second call would add the link opener script again.
Status ShellApp::initialise() {
    if (parts_.link_opener) {
        facility_scripts_.push_back(PageScript{std::string(link_opener_script()), true});
    }
    if (parts_.deep_link) {
        // The facility reads its settings here: the schemes the system delivers to us.
        for (const std::string& scheme : settings_.deep_link.desktop_schemes) {
            if (!is_valid_scheme(scheme)) {
                return Error{"the deep link facility could not read its settings: \"" + scheme +
                             "\" is not a URL scheme"};
            }
        }
    }
    // Checked first because gtk_application_new only logs a critical message for a bad identifier.
    // One without a dot, such as "app", is refused.
    if (!g_application_id_is_valid(settings_.identifier.c_str())) {
        return Error{"\"" + settings_.identifier + "\" is not a valid application identifier"};
    }
    g_set_prgname(settings_.identifier.c_str());
    g_set_application_name(settings_.product_name.c_str());
    // With this flag, arguments on the command line reach "open" instead of "activate". A second
    // start passes its request to the instance already running.
    application_ =
        adopt_object(gtk_application_new(settings_.identifier.c_str(), G_APPLICATION_HANDLES_OPEN));
    if (!application_) {
        return Error{"the application could not be created"};
    }
    g_signal_connect(application_.get(), "startup", G_CALLBACK(&ShellApp::on_startup), this);
    g_signal_connect(application_.get(), "activate", G_CALLBACK(&ShellApp::on_activate), this);
    g_signal_connect(application_.get(), "open", G_CALLBACK(&ShellApp::on_open), this);
    return {};
}

int ShellApp::run() {
    // The pointers refer to the strings in arguments_, which must stay unchanged while the
    // application runs. The closing null is not counted: two arguments make three entries and a
    // count of 2.
    std::vector<char*> argv;
    for (std::string& argument : arguments_) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    return g_application_run(G_APPLICATION(application_.get()), static_cast<int>(arguments_.size()),
                             argv.data());
}

// GApplication emits "startup" once, in the primary instance, before "activate" or "open". The
// actions and the menu are therefore ready before the set-up step, which may build windows.
void ShellApp::on_startup(GApplication* application, gpointer self_pointer) {
    auto* self = static_cast<ShellApp*>(self_pointer);
    install_app_actions(GTK_APPLICATION(application), self->settings_, self->package_);
    self->menu_ = build_menu_model(self->settings_);
    // The event loop is ready: the windows listed in the settings (none) would be created
    // here, then the program's set-up step runs, once.
    if (self->parts_.setup != nullptr) {
        Status status =
            guarded("setting up the application", Status(Error{"the set-up step did not complete"}),
                    [&] { return self->parts_.setup(self->shared_from_this()); });
        if (!status) {
            // A "startup" handler has no return value through which run() could report the
            // failure, so the process ends here.
            fatal("setting up the application failed: the set-up step returned an error: " +
                  status.error().message);
        }
    }
}

void ShellApp::on_activate(GApplication*, gpointer self_pointer) {
    // Started again without links: bring the existing window forward.
    auto* self = static_cast<ShellApp*>(self_pointer);
    // Also runs on a first start without links, after the set-up step; if that built no window,
    // nothing happens.
    if (!self->windows_.empty()) {
        gtk_window_present(self->windows_.front()->window.get());
    }
}

// Receives the links of this process's own start as well as those of later starts. GApplication
// carries them as GFile objects, from which the URI text is read back.
void ShellApp::on_open(GApplication*, GFile** files, gint count, gchar*, gpointer self_pointer) {
    auto* self = static_cast<ShellApp*>(self_pointer);
    if (!self->parts_.deep_link) {
        return;
    }
    guarded("delivering links", [&] {
        // Links that do not parse are dropped; the others keep their order.
        nlohmann::json links = nlohmann::json::array();
        for (gint i = 0; i < count; ++i) {
            g_autofree char* uri = g_file_get_uri(files[i]);
            if (uri == nullptr) {
                continue;
            }
            if (auto parsed = url::parse(uri)) {
                links.push_back(std::string(parsed->href()));
            }
        }
        // Invalid UTF-8 is replaced instead of making dump() throw. If every link was dropped, the
        // payload is "[]" and is still emitted, so listeners must accept an empty list.
        const std::string payload =
            links.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        self->events_.emit(kDeepLinkEvent, payload);
    });
}

// Nothing is recorded until create_window has succeeded, so a failure leaves the list of windows
// as it was.
Result<std::unique_ptr<Window>> ShellApp::build_window(WindowDescription description) {
    auto record = create_window(*this, std::move(description), facility_scripts_);
    if (!record) {
        return record.error();
    }
    // GtkApplication keeps its main loop running while it has windows; without this link, run()
    // could return with the window still open.
    gtk_window_set_application(record.value()->window.get(), application_.get());
    if (settings_.default_window_icon) {
        set_window_icon(record.value()->window.get(), *settings_.default_window_icon);
    }
    // Recorded before it is presented, so find_window() and on_activate() already know it by then.
    // forget_window() is the counterpart.
    windows_.push_back(record.value());
    gtk_window_present(record.value()->window.get());
    return make_window_handle(record.value());
}

// Searches in the order of building and makes a new handle to the existing record; an unknown
// label gives nullptr.
std::unique_ptr<Window> ShellApp::find_window(std::string_view label) {
    for (const auto& record : windows_) {
        if (record->label == label) {
            return make_window_handle(record);
        }
    }
    return nullptr;
}

// Created on first request and then shared by later callers. The pointer is borrowed:
// network_session_ keeps the ownership.
WebKitNetworkSession* ShellApp::network_session() {
    if (!network_session_) {
        network_session_ = create_network_session(settings_);
    }
    return network_session_.get();
}

void ShellApp::forget_window(const WindowRecord* record) {
    // Compares addresses only, so an unknown pointer changes nothing. The list's own hold on the
    // record ends here, so the caller should not count on the pointer afterwards.
    std::erase_if(windows_, [record](const auto& r) { return r.get() == record; });
}

Result<DeepLinks*> ShellApp::deep_links() {
    if (!parts_.deep_link) {
        return Error{"the state of the deep link facility was requested before it was registered"};
    }
    // The application is itself the DeepLinks object, so the pointer owns nothing and is valid
    // only as long as the application.
    return static_cast<DeepLinks*>(this);
}

// Listens for the event that on_open emits. A handler added during the set-up step is in place
// before the links of the start arrive, because "startup" precedes "open".
Result<EventId> ShellApp::on_open_url(EventHandler handler) {
    return events_.listen(kDeepLinkEvent, std::nullopt, std::move(handler));
}

}  // namespace keluna::shell::gtk

// The module's one exported symbol.
extern "C" __attribute__((visibility("default"))) void keluna_gtk_build_application(
    const keluna::shell::Builder::Parts& parts, keluna::shell::Context& context,
    std::vector<std::string>& arguments,
    keluna::shell::Result<std::unique_ptr<keluna::shell::Application>>& result) {
    using namespace keluna::shell;
    // The caller's context and arguments are moved from here, so they are spent even if
    // initialise() then fails.
    auto app = std::make_shared<gtk::ShellApp>(parts, std::move(context), std::move(arguments));
    if (Status status = app->initialise(); !status) {
        result = status.error();
        return;
    }
    result = std::unique_ptr<Application>(std::make_unique<gtk::Runner>(std::move(app)));
}

// A symbol with C linkage carries no parameter types in its name, so a signature that differs from
// ModuleEntry is caught here, at compile time.
static_assert(
    std::is_same_v<decltype(&keluna_gtk_build_application), keluna::shell::gtk::ModuleEntry>);
