#include "shell/bridge/server.hpp"

#include "shell/bridge/catalogue.hpp"
#include "shell/bridge/decision.hpp"
#include "shell/bridge/engine.hpp"
#include "shell/bridge/resources.hpp"

namespace keluna::shell::bridge {

Result<std::string> answer(Services& services, const EngineSender& sender,
                           std::string_view message_text) {
    auto message = parse_message(message_text);
    if (!message) {
        return Error{"the shell could not read the request: " + message.error().message};
    }
    const std::string& name = message->name;
    const RequestInfo* request = find_request(name);
    if (request == nullptr) {
        return Error{does_not_exist_text(name)};
    }

    const auto page = url::parse(sender.page_url);
    const auto seen = url::parse(message->document_url);
    if (!page || !seen || !same_origin(*page, *seen)) {
        return Error{not_allowed_text(name)};
    }
    Decision decision =
        decide(services.settings, name, Sender{*page, sender.window_label, sender.webview_label});
    if (decision.verdict != Verdict::allowed) {
        return Error{std::move(decision.refusal)};
    }

    if (!request->provided()) {
        return Error{"request \"" + name + "\" is not provided by this shell"};
    }
    Call call{services, sender, message->document, Arguments(message->args)};
    auto value = request->engine ? services.engine.answer(*request->engine, call.args)
                                 : request->handler(call);
    // Whatever the request changed shows at once where the page's menus and icons show.
    services.resources.present();
    if (!value) {
        return Error{"request \"" + name + "\" failed: " + value.error().message};
    }
    return to_json_text(value.value());
}

}  // namespace keluna::shell::bridge
