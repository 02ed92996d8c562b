// Fatal reports: one line on standard error naming where it happened, then an abort. Only
// start-up failures end the process this way.
#pragma once

#include <source_location>
#include <string_view>

namespace keluna::shell::text {

[[noreturn]] void fatal(std::string_view message,
                        std::source_location where = std::source_location::current());

}  // namespace keluna::shell::text
