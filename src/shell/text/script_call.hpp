// Page scripts that are a JavaScript function applied to values: the function is fixed text,
// compiled in; the values are the only part that varies.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace keluna::shell::text {

// "(function)(argument, ...);" for a function expression and arguments given as JSON text.
// JSON text is a JavaScript expression that holds data only, so no value, whatever it
// contains, can end its argument early or run as code.
[[nodiscard]] std::string script_call(std::string_view function,
                                      std::initializer_list<std::string_view> json_arguments);

}  // namespace keluna::shell::text
