/*
 * Assembles the application from its facilities, set-up step and built-in settings, then runs its
 * event loop and exits with the loop's status.
 */
#include "lib/run.hpp"

#include <cstdio>
#include <cstdlib>

#include "lib/builtin_settings.hpp"
#include "lib/context.hpp"
#include "shell/fatal.hpp"
#include "window/setup.hpp"

namespace keluna {

void run() {
    shell::Builder builder;
    builder.attach(shell::Facility::link_opener)
        .attach(shell::Facility::deep_link)
        .setup(&set_up_main_window);

    auto context = make_context(builtin_settings());
    if (!context) {
        shell::fatal(context.error().message);
    }

    // build() can be called only on an rvalue, hence the move; the builder is not used again.
    auto application = std::move(builder).build(std::move(context.value()));
    if (!application) {
        shell::fatal("error while running the KELUNA desktop shell: " +
                     application.error().message);
    }
    auto status = application.value()->run();
    if (!status) {
        shell::fatal("error while running the KELUNA desktop shell: " + status.error().message);
    }
    // std::exit does not destroy local objects, so the application is destroyed by hand before it.
    application.value().reset();
    std::exit(status.value());
}

}  // namespace keluna
