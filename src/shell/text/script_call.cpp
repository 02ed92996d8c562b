/*
 * Builds the text of one immediate call from a function expression and its arguments.
 */
#include "shell/text/script_call.hpp"

namespace keluna::shell::text {

std::string script_call(std::string_view function,
                        std::initializer_list<std::string_view> json_arguments) {
    // Room for 6 bytes of fixed text and a separator per argument.
    std::size_t size = function.size() + 8;
    for (std::string_view argument : json_arguments) {
        size += argument.size() + 2;
    }
    std::string script;
    script.reserve(size);
    // Without the parentheses a leading "function" would start a declaration, which cannot be
    // called in place.
    script += '(';
    script += function;
    script += ")(";
    const char* separator = "";
    for (std::string_view argument : json_arguments) {
        script += separator;
        script += argument;
        separator = ", ";
    }
    script += ");\n";
    return script;
}

}  // namespace keluna::shell::text
