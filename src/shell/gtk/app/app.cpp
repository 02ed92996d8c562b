// The application: GtkApplication on the GLib main loop, its set-up step, and the deep link
// facility fed by GApplication's "open".
#include <nlohmann/json.hpp>

#include <algorithm>

#include "shell/bridge/page_scripts.hpp"
#include "shell/gtk/app/app.hpp"
#include "shell/gtk/app/icon.hpp"
#include "shell/gtk/app/module.hpp"
#include "shell/gtk/app/open_bounds.hpp"
#include "shell/gtk/app/processes.hpp"
#include "shell/gtk/app/website_data.hpp"
#include "shell/gtk/bridge/page_bridge.hpp"
#include "shell/gtk/features/download_files.hpp"
#include "shell/gtk/features/downloads.hpp"
#include "shell/gtk/glib/guard.hpp"
#include "shell/gtk/menus/app_menu.hpp"
#include "shell/gtk/startup/frame_memory.hpp"
#include "shell/gtk/startup/renderer.hpp"
#include "shell/gtk/startup/startup_trace.hpp"
#include "shell/links/carry_out.hpp"
#include "shell/links/delivery_bounds.hpp"
#include "shell/links/link_opener_script.hpp"
#include "shell/text/fatal.hpp"
#include "shell/text/output.hpp"

namespace keluna::shell::gtk {
namespace {

bool is_valid_scheme(std::string_view scheme) {
    if (scheme.empty() || !g_ascii_isalpha(scheme.front())) {
        return false;
    }
    return std::all_of(scheme.begin(), scheme.end(), [](char c) {
        return g_ascii_isalnum(c) || c == '+' || c == '-' || c == '.';
    });
}

std::string state_folder_of(const Settings& settings) {
    g_autofree char* folder =
        g_build_filename(g_get_user_state_dir(), settings.identifier.c_str(), nullptr);
    return folder;
}

class Runner final : public Application {
public:
    explicit Runner(std::shared_ptr<ShellApp> app) : app_(std::move(app)) {}
    Result<int> run() override { return app_->run(); }

private:
    std::shared_ptr<ShellApp> app_;
};

}  // namespace

ShellApp::ShellApp(Builder::Parts parts, Context context, std::vector<std::string> arguments,
                   GlFreeStart gl_free_start)
    : parts_(parts),
      arguments_(std::move(arguments)),
      settings_(std::move(context.settings)),
      package_(std::move(context.package_info)),
      user_umask_(read_user_umask()),
      state_folder_(state_folder_of(settings_)),
      processes_(make_main_loop_processes(user_umask_)),
      bridge_host_{settings_, package_, events_, windows_},
      gl_free_start_(std::move(gl_free_start)) {}

ShellApp::~ShellApp() = default;

Status ShellApp::initialise() {
    // What this backend does not carry out must not be asked of it silently.
    if (settings_.content_security_policy) {
        return Error{"this shell applies no content security policy of its own"};
    }
    if (settings_.global_script_interface) {
        return Error{"this shell has no global script interface: pages use the script bridge"};
    }
    if (parts_.link_opener) {
        facility_scripts_.push_back(PageScript{
            links::link_opener_script(settings_.link_opener.new_window_protocols), true});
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
    // Where the X server offers a GPU, GL may be more than a software rasteriser: GTK and WebKit
    // keep their defaults, and the renderer choice below asks GL itself.
    if (gl_free_start_.active() && default_x_server_offers_gpu()) {
        gl_free_start_.end();
    }
    // Before anything else of GTK: without a display, gtk_init() would end the process with a
    // bare message of its own instead of the start's fatal report.
    if (!gtk_init_check()) {
        const char* display = g_getenv("DISPLAY");
        return Error{std::string("cannot open the display \"") +
                     (display != nullptr ? display : "") + "\""};
    }
    startup_step("GTK initialised");
    // Before any window exists, so that the first one already draws with the renderer chosen.
    draws_on_cpu_ = choose_renderer(gdk_display_get_default());
    startup_step("renderer chosen");
    // Asked now, answered while the window is built: the first frame has the desktop's look.
    colour_scheme_ = std::make_unique<DesktopColourScheme>();
    if (!g_application_id_is_valid(settings_.identifier.c_str())) {
        return Error{"\"" + settings_.identifier + "\" is not a valid application identifier"};
    }
    g_set_prgname(settings_.identifier.c_str());
    g_set_application_name(settings_.product_name.c_str());
    application_ =
        adopt_object(gtk_application_new(settings_.identifier.c_str(), G_APPLICATION_HANDLES_OPEN));
    if (!application_) {
        return Error{"the application could not be created"};
    }
    startup_step("application created");
    connections_.connect(application_.get(), "startup", G_CALLBACK(&ShellApp::on_startup), this);
    connections_.connect(application_.get(), "activate", G_CALLBACK(&ShellApp::on_activate), this);
    connections_.connect(application_.get(), "open", G_CALLBACK(&ShellApp::on_open), this);
    return {};
}

Result<int> ShellApp::run() {
    GApplication* application = G_APPLICATION(application_.get());
    // This thread runs the loop from here on: the set-up step and the first links, which come
    // before g_application_run, already count as on the event-loop thread.
    GMainContext* loop = g_main_context_default();
    g_main_context_acquire(loop);
    const auto release = std::unique_ptr<GMainContext, decltype(&g_main_context_release)>(
        loop, &g_main_context_release);
    // GApplication registers on this same (shared) connection; the filter is in place before
    // any call can arrive.
    if (g_autoptr(GDBusConnection) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
        bound_open_calls(bus);
    }
    startup_step("bus filter installed");
    // Registered here rather than inside g_application_run, so that a failure is the start's
    // fatal report and not GLib's bare message. The primary instance runs its set-up step now.
    g_autoptr(GError) error = nullptr;
    if (!g_application_register(application, nullptr, &error)) {
        return Error{std::string("the application could not register on the session bus: ") +
                     error->message};
    }
    startup_step("application registered");
    // The links go to "open" directly: the front has read the options, and GApplication would
    // take a link that starts with "-" for one of its own.
    if (arguments_.size() > 1) {
        std::vector<GObjectPtr<GFile>> owned;
        std::vector<GFile*> files;
        for (std::size_t i = 1; i < arguments_.size(); ++i) {
            owned.push_back(adopt_object(g_file_new_for_commandline_arg(arguments_[i].c_str())));
            files.push_back(owned.back().get());
        }
        g_application_open(application, files.data(), static_cast<gint>(files.size()), "");
    }
    char* argv[] = {arguments_.front().data(), nullptr};
    return g_application_run(application, 1, argv);
}

void ShellApp::on_startup(GApplication* application, gpointer self_pointer) {
    auto* self = static_cast<ShellApp*>(self_pointer);
    guarded("building the menus and the site permissions", [&] {
        // Read from here on, off the main thread, for the first web process's start.
        self->site_permissions_ = std::make_unique<SitePermissionStore>(
            self->settings_, self->state_folder_, webkit_web_context_get_default());
        self->commands_ = std::make_unique<AppCommands>(GTK_APPLICATION(application),
                                                        self->settings_, self->package_);
        self->site_permissions_dialog_ = std::make_unique<SitePermissionsDialog>(
            GTK_APPLICATION(application), *self->site_permissions_);
        self->location_ = std::make_unique<LocationSource>(
            webkit_web_context_get_default(), *self->site_permissions_, self->settings_.identifier);
        self->menu_ = build_menu_model(self->settings_);
    });
    startup_step("menus built");
    // The event loop is ready: the windows listed in the settings (none) would be created
    // here, then the program's set-up step runs, once.
    if (self->parts_.setup) {
        Status status =
            guarded("setting up the application", Status(Error{"the set-up step did not complete"}),
                    [&] { return self->parts_.setup(self->shared_from_this()); });
        if (!status) {
            text::fatal("setting up the application failed: the set-up step returned an error: " +
                        status.error().message);
        }
    }
    // Whether or not the set-up step built a window, nothing started from here on inherits it.
    self->gl_free_start_.end();
    // After the first load has started, and on a worker thread: the window does not wait.
    guarded("tidying the download folder", [] { remove_leftover_work_folders(); });
}

void ShellApp::on_activate(GApplication*, gpointer self_pointer) {
    // Started again without links: bring the existing window forward.
    auto* self = static_cast<ShellApp*>(self_pointer);
    guarded("bringing the window forward", [&] {
        if (!self->windows_.empty()) {
            gtk_window_present(self->windows_.all().front()->gtk_window());
        }
    });
}

void ShellApp::on_open(GApplication*, GFile** files, gint count, gchar*, gpointer self_pointer) {
    auto* self = static_cast<ShellApp*>(self_pointer);
    if (!self->parts_.deep_link) {
        return;
    }
    guarded("delivering links", [&] {
        // Any program on the session bus can deliver: bounded before anything else is done.
        const links::TakenLinks taken = links::take_links(
            count > 0 ? static_cast<std::size_t>(count) : 0, [files](std::size_t i) {
                g_autofree char* uri = g_file_get_uri(files[i]);
                return uri != nullptr ? std::string(uri) : std::string();
            });
        text::write_lines(stderr, taken.dropped);
        // Links that do not parse are dropped; the others keep their order.
        nlohmann::json links = nlohmann::json::array();
        for (const std::string& uri : taken.links) {
            if (auto parsed = url::parse(uri)) {
                links.push_back(std::string(parsed->href()));
            }
        }
        const std::string payload =
            links.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        self->events_.emit(kDeepLinkEvent, payload);
    });
}

Result<std::unique_ptr<Window>> ShellApp::build_window(WindowDescription description) {
    if (windows_.find(description.label)) {
        return Error{"there is a window labelled \"" + description.label + "\" already"};
    }
    WindowServices services{settings_,
                            network_session(),
                            menu_.get(),
                            draws_on_cpu_,
                            user_umask_,
                            state_folder_,
                            package_.website,
                            *site_permissions_,
                            [this](const std::string& label, WebKitUserContentManager* content) {
                                return std::unique_ptr<WindowBridge>(
                                    std::make_unique<PageBridge>(bridge_host_, label, content));
                            },
                            [this](const ShellWindow* window) { windows_.remove(window); }};
    auto window =
        ShellWindow::create(std::move(services), std::move(description), facility_scripts_);
    // Its page has started: the engine has read its switch.
    gl_free_start_.end();
    gtk_window_set_application(window->gtk_window(), application_.get());
    if (settings_.default_window_icon) {
        set_window_icon(window->gtk_window(), *settings_.default_window_icon);
    }
    if (windows_.empty()) {
        frame_memory_ = std::make_unique<FrameMemory>(window->view(), draws_on_cpu_);
        first_page_trace_ = FirstPageTrace::start(window->gtk_window(), window->view());
    }
    windows_.add(window);
    startup_step("window built");
    gtk_window_present(window->gtk_window());
    startup_step("window presented");
    return make_window_handle(window);
}

std::unique_ptr<Window> ShellApp::find_window(std::string_view label) {
    auto window = windows_.find(label);
    return window ? make_window_handle(window) : nullptr;
}

WebKitNetworkSession* ShellApp::network_session() {
    if (!network_session_) {
        network_session_ = create_network_session(settings_);
        startup_step("network session created");
        // Downloads start in the session; the window whose web view started one decides on it.
        connections_.connect(network_session_.get(), "download-started",
                             G_CALLBACK(&ShellApp::on_download_started), this);
    }
    return network_session_.get();
}

void ShellApp::on_download_started(WebKitNetworkSession*, WebKitDownload* download,
                                   gpointer self_pointer) {
    guarded("starting a download", [&] {
        auto* self = static_cast<ShellApp*>(self_pointer);
        WebKitWebView* view = webkit_download_get_web_view(download);
        auto window = view != nullptr ? self->windows_.holding(view) : nullptr;
        if (!window) {
            Downloads::refuse(download, "it does not belong to a window");
            return;
        }
        window->downloads().start(download);
    });
}

Result<DeepLinks*> ShellApp::deep_links() {
    if (!parts_.deep_link) {
        return Error{"the state of the deep link facility was requested before it was registered"};
    }
    return static_cast<DeepLinks*>(this);
}

Result<EventId> ShellApp::on_open_url(DeepLinkDecision decide) {
    // The listener lives in this application's own bus, so the plain pointer never outlives
    // what it points to, and nothing here keeps the application alive.
    return events_.listen(kDeepLinkEvent, std::nullopt,
                          [this, decide = std::move(decide)](std::string_view payload) {
                              links::carry_out_links(*this, decide(payload));
                          });
}

}  // namespace keluna::shell::gtk

// The module's one exported symbol.
extern "C" __attribute__((visibility("default"))) void keluna_gtk_build_application(
    const keluna::shell::Builder::Parts& parts, keluna::shell::Context& context,
    std::vector<std::string>& arguments, keluna::shell::gtk::GlFreeStart& gl_free_start,
    keluna::shell::Result<std::unique_ptr<keluna::shell::Application>>& result) {
    using namespace keluna::shell;
    auto app = std::make_shared<gtk::ShellApp>(parts, std::move(context), std::move(arguments),
                                               std::move(gl_free_start));
    if (Status status = app->initialise(); !status) {
        result = status.error();
        return;
    }
    result = std::unique_ptr<Application>(std::make_unique<gtk::Runner>(std::move(app)));
}

static_assert(
    std::is_same_v<decltype(&keluna_gtk_build_application), keluna::shell::gtk::ModuleEntry>);
