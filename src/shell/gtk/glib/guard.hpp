// Exceptions never cross into GTK: every signal handler of the backend runs its body through
// guarded(), which reports what escaped as one line and gives the handler's fallback answer.
#pragma once

#include <exception>
#include <string>
#include <utility>

#include "shell/text/output.hpp"

namespace keluna::shell::gtk {

template <class Result, class Body>
Result guarded(const char* where, Result fallback, Body&& body) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (const std::exception& error) {
        text::write_shell_line(std::string(where) + " failed: " + error.what());
    } catch (...) {
        text::write_shell_line(std::string(where) + " failed");
    }
    return fallback;
}

template <class Body>
void guarded(const char* where, Body&& body) noexcept {
    guarded(where, 0, [&] {
        std::forward<Body>(body)();
        return 0;
    });
}

}  // namespace keluna::shell::gtk
