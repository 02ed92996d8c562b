// The window shell as the program sees it: an application builder, the application handle that
// the set-up step and the handlers reach the shell through, and the facilities the program
// attaches. Backends (src/shell/gtk) implement it; nothing here names an engine type.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "shell/deep_link.hpp"
#include "shell/events.hpp"
#include "shell/processes.hpp"
#include "shell/result.hpp"
#include "shell/settings.hpp"
#include "shell/window.hpp"

namespace keluna::shell {

class App {
public:
    virtual ~App() = default;

    [[nodiscard]] virtual const Settings& settings() const = 0;
    [[nodiscard]] virtual const PackageInfo& package_info() const = 0;

    // Builds the native window with its web view, starts loading the start address, shows the
    // window and focuses it.
    virtual Result<std::unique_ptr<Window>> build_window(WindowDescription description) = 0;
    [[nodiscard]] virtual std::unique_ptr<Window> find_window(std::string_view label) = 0;

    // An error when the facility was not attached to the builder.
    virtual Result<DeepLinks*> deep_links() = 0;

    // Programs of the system, run while the event loop goes on; alive as long as the
    // application.
    virtual Processes& processes() = 0;
};

// Cheap to copy; every copy reaches the same application.
using AppHandle = std::shared_ptr<App>;

// The program's set-up step, called once when the event loop is ready. The handle is the
// step's for the duration of the call: a hook or a subscription that kept a copy would keep
// the application alive.
using SetupStep = std::function<Status(AppHandle app)>;

enum class Facility {
    link_opener,  // the page script for links aimed at new windows, and its three requests
    deep_link,    // links of the application's schemes, delivered by the system
};

// Settings and package information: what the builder turns into an application.
struct Context {
    Settings settings;
    PackageInfo package_info;
};

class Application {
public:
    virtual ~Application() = default;
    // Runs the event loop on the calling (main) thread; returns the loop's exit status, or an
    // error when the application cannot start (before any window exists).
    virtual Result<int> run() = 0;
};

class Builder {
public:
    Builder& attach(Facility facility);
    Builder& setup(SetupStep step);
    // Creates the application (its event loop, menu and facilities) without running it.
    Result<std::unique_ptr<Application>> build(Context context) &&;

    struct Parts {
        bool link_opener = false;
        bool deep_link = false;
        SetupStep setup;
    };

private:
    Parts parts_;
};

// Implemented by the backend chosen at build time.
Result<std::unique_ptr<Application>> build_application(Builder::Parts parts, Context context);

}  // namespace keluna::shell
