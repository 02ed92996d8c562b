/*
 * Takes one message through parsing, the lookup of its request by name, an origin check and the
 * permission decision, and only then runs it; a stage that fails returns its error and nothing
 * after it runs. A request with a `later` handler answers through the callback, the others on
 * return, once the page's menus and icons have been brought up to date. The shorter answer() wraps
 * the longer one for callers that cannot wait.
 */
#include "shell/bridge/server.hpp"

#include <memory>

#include "shell/bridge/catalogue.hpp"
#include "shell/bridge/decision.hpp"
#include "shell/bridge/engine.hpp"
#include "shell/bridge/resources.hpp"

namespace keluna::shell::bridge {

std::optional<Result<std::string>> answer(Services& services, const EngineSender& sender,
                                          std::string_view message_text, Reply later) {
    auto message = parse_message(message_text);
    if (!message) {
        return Error{"the shell could not read the request: " + message.error().message};
    }
    const std::string& name = message->name;
    const RequestInfo* request = find_request(name);
    if (request == nullptr) {
        return Error{does_not_exist_text(name)};
    }

    // Declared out here because `page` may point into it until decide() has run.
    std::optional<url::Url> parsed;
    const url::Url* page = sender.page;
    if (page == nullptr) {
        parsed = url::parse(sender.page_url);
        if (!parsed) {
            return Error{not_allowed_text(name)};
        }
        page = &*parsed;
    }
    // The same text parses to the same origin; only a document seen at another address (the
    // view between two documents) is parsed to compare.
    if (message->document_url != sender.page_url) {
        const auto seen = url::parse(message->document_url);
        if (!seen || !same_origin(*page, *seen)) {
            return Error{not_allowed_text(name)};
        }
    }
    Decision decision =
        decide(services.settings, name, Sender{*page, sender.window_label, sender.webview_label});
    if (decision.verdict != Verdict::allowed) {
        return Error{std::move(decision.refusal)};
    }

    // Tested after the decision, so a page without permission gets the refusal and not this text.
    if (!request->provided()) {
        return Error{"request \"" + name + "\" is not provided by this shell"};
    }
    Call call{services, sender, message->document, Arguments(message->args)};
    if (request->later != nullptr) {
        // `name` is captured as a copy: it refers into `message`, which ends with this call, while
        // the callback may run later.
        request->later(call, [name, later = std::move(later)](Result<nlohmann::json> value) {
            if (!value) {
                later(Error{"request \"" + name + "\" failed: " + value.error().message});
            } else {
                later(to_json_text(value.value()));
            }
        });
        return std::nullopt;
    }
    auto value = request->engine ? services.engine.answer(*request->engine, call.args)
                                 : request->handler(call);
    // Whatever the request changed shows at once where the page's menus and icons show.
    services.resources.present();
    // Tested after present(), so what a request changed before it failed shows as well.
    if (!value) {
        return Error{"request \"" + name + "\" failed: " + value.error().message};
    }
    return to_json_text(value.value());
}

Result<std::string> answer(Services& services, const EngineSender& sender,
                           std::string_view message_text) {
    // Shared with the callback, which may outlive this call; an answer that comes after the return
    // is stored and read by nobody.
    auto told = std::make_shared<std::optional<Result<std::string>>>();
    auto now = answer(services, sender, message_text,
                      [told](Result<std::string> later) { *told = std::move(later); });
    if (now) {
        return std::move(*now);
    }
    if (*told) {
        return std::move(**told);
    }
    return Error{"the shell could not answer the request at once"};
}

}  // namespace keluna::shell::bridge
