#include "app/run.hpp"

#include <cstdio>
#include <cstdlib>

#include "app/builtin_settings.hpp"
#include "app/context.hpp"
#include "shell/text/fatal.hpp"
#include "window/setup.hpp"

namespace keluna {

void run() {
    const BuiltinSettings& builtin = builtin_settings();
    shell::Builder builder;
    builder.attach(shell::Facility::link_opener)
        .attach(shell::Facility::deep_link)
        .setup([routing = make_routing_config(builtin)](shell::AppHandle app) {
            return set_up_main_window(std::move(app), routing);
        });

    auto context = make_context(builtin);
    if (!context) {
        shell::text::fatal(context.error().message);
    }

    auto application = std::move(builder).build(std::move(context.value()));
    if (!application) {
        shell::text::fatal("error while running the KELUNA desktop shell: " +
                           application.error().message);
    }
    auto status = application.value()->run();
    if (!status) {
        shell::text::fatal("error while running the KELUNA desktop shell: " +
                           status.error().message);
    }
    application.value().reset();
    std::exit(status.value());
}

}  // namespace keluna
