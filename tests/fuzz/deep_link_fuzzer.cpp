// Links as the shell takes them from a delivery, and the program's reading of a deep link
// payload, on any bytes. The input is read twice: as one payload, and as a delivery of links
// (one a line) that the shell bounds and serialises as it does for the system's deliveries.
// Every load aims at the portal's root, every message is one line, and a payload that is not
// an array of absolute URLs (a NUL byte included) yields nothing at all.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "fuzz_check.hpp"
#include "shell/links/delivery_bounds.hpp"
#include "signin/deep_link.hpp"
#include "url/url.hpp"

namespace {

using keluna::fuzz::check;

constexpr std::string_view kScheme = "com.solvanta.keluna";

void check_actions(const keluna::url::Url& portal,
                   const std::vector<keluna::shell::LinkAction>& actions,
                   std::string_view payload) {
    for (const auto& action : actions) {
        if (const auto* load = std::get_if<keluna::shell::LoadLink>(&action)) {
            check(!load->target.validate(), "a target with an inconsistent layout",
                  load->target.href());
            check(load->target.origin() == portal.origin() && load->target.pathname() == "/",
                  "a target off the portal's root", load->target.href());
        } else {
            const auto& message = std::get<keluna::shell::IgnoreLink>(action).message;
            check(message.find_first_of("\n\r") == std::string::npos, "a message of two lines",
                  message);
        }
    }
    if (payload.find('\0') != std::string_view::npos) {
        check(actions.empty(), "a payload with a NUL byte was acted on", payload);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto portal = keluna::url::parse("https://keluna.solvanta.com/app?x#y");
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    check_actions(*portal, keluna::handle_deep_link_event(*portal, kScheme, bytes), bytes);

    std::vector<std::string> delivery;
    std::size_t start = 0;
    while (start <= bytes.size()) {
        const std::size_t end = std::min(bytes.find('\n', start), bytes.size());
        delivery.emplace_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    const keluna::shell::links::TakenLinks taken = keluna::shell::links::take_links(delivery);
    check(taken.links.size() <= keluna::shell::links::kMaxLinksPerDelivery, "too many links taken");
    check(taken.dropped.size() <= 3, "more than one line for a kind of drop");
    nlohmann::json links = nlohmann::json::array();
    for (const std::string& link : taken.links) {
        check(link.size() <= keluna::shell::links::kMaxLinkBytes, "too long a link taken");
        if (const auto parsed = keluna::url::parse(link)) {
            check(!parsed->validate(), "a link with an inconsistent layout", parsed->href());
            links.push_back(std::string(parsed->href()));
        }
    }
    const std::string payload = links.dump();
    const auto actions = keluna::handle_deep_link_event(*portal, kScheme, payload);
    check(actions.size() == links.size(), "a link of a well-formed payload was lost", payload);
    check_actions(*portal, actions, payload);
    return 0;
}
