// Every page script, as the shell hands it to the engine, is a script that JavaScriptCore
// parses: a syntax fault in a .js file fails here rather than silently in every page.
#include <gtest/gtest.h>
#include <jsc/jsc.h>

#include <string>

#include "shell/gtk/bridge_scripts.hpp"
#include "url/url.hpp"
#include "window/bootstrap_script.hpp"

namespace keluna {
namespace {

// Empty when `source` parses as a script; otherwise where and why it does not.
std::string syntax_error(const std::string& source, const char* name) {
    g_autoptr(JSCContext) context = jsc_context_new();
    g_autoptr(JSCException) exception = nullptr;
    const JSCCheckSyntaxResult result =
        jsc_context_check_syntax(context, source.c_str(), static_cast<gssize>(source.size()),
                                 JSC_CHECK_SYNTAX_MODE_SCRIPT, name, 1, &exception);
    if (result == JSC_CHECK_SYNTAX_RESULT_SUCCESS) {
        return {};
    }
    if (exception == nullptr) {
        return "does not parse";
    }
    return "line " + std::to_string(jsc_exception_get_line_number(exception)) + ": " +
           jsc_exception_get_message(exception);
}

TEST(PageScripts, EveryScriptParses) {
    const url::Url portal = url::parse("https://keluna.solvanta.com/").value();
    const struct {
        const char* name;
        std::string source;
    } scripts[] = {
        {"bridge_world.js", std::string(shell::gtk::bridge_world_script())},
        {"page_entry.js", std::string(shell::gtk::page_entry_script())},
        {"link_opener.js", std::string(shell::gtk::link_opener_script())},
        {"bootstrap.js", page_bootstrap_script("0.1.0", portal)},
    };
    for (const auto& script : scripts) {
        EXPECT_FALSE(script.source.empty()) << script.name;
        EXPECT_EQ(syntax_error(script.source, script.name), "") << script.name;
    }
    // The check itself tells a broken script.
    EXPECT_NE(syntax_error("(() => {", "broken.js"), "");
}

}  // namespace
}  // namespace keluna
