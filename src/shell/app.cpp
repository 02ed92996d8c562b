/*
 * Gathers facilities and the set-up step in parts_, which build() passes with the context to the
 * backend's build_application().
 */
#include "shell/app.hpp"

namespace keluna::shell {

Builder& Builder::attach(Facility facility) {
    switch (facility) {
        case Facility::link_opener:
            parts_.link_opener = true;
            break;
        case Facility::deep_link:
            parts_.deep_link = true;
            break;
    }
    return *this;
}

// Keeps one step: a second call replaces the first, whereas attached facilities add up.
Builder& Builder::setup(SetupStep step) {
    parts_.setup = std::move(step);
    return *this;
}

Result<std::unique_ptr<Application>> Builder::build(Context context) && {
    return build_application(parts_, std::move(context));
}

}  // namespace keluna::shell
