#include "window/bootstrap_script.hpp"

#include <nlohmann/json.hpp>

namespace keluna {
namespace {

// Values go in as JSON text: an object literal and a string literal. Invalid UTF-8 is
// replaced rather than rejected, so composing never fails.
std::string json_text(const nlohmann::ordered_json& value) {
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

constexpr std::string_view kTemplateHead = R"js((() => {
  Object.defineProperty(window, "__KELUNA_DESKTOP__", { value: Object.freeze()js";
constexpr std::string_view kTemplateMiddle = R"js() });
  const homeHost = )js";
constexpr std::string_view kTemplateTail = R"js(;
  document.addEventListener("click", (event) => {
    if (event.defaultPrevented || event.button !== 0) {
      return;
    }
    if (!(event.target instanceof Element)) {
      return;
    }
    const anchor = event.target.closest("a[href]");
    if (anchor === null) {
      return;
    }
    let url;
    try {
      url = new URL(anchor.href, window.location.href);
    } catch {
      return;
    }
    if (url.protocol !== "http:" && url.protocol !== "https:") {
      return;
    }
    if (url.host === homeHost) {
      return;
    }
    event.preventDefault();
    window.open(url.href, "_blank", "noopener");
  }, true);
})();
)js";

}  // namespace

std::string home_host(const url::Url& portal_url) {
    std::string host(portal_url.host().value_or(""));
    if (const auto port = portal_url.port()) {
        host += ':';
        host += std::to_string(*port);
    }
    return host;
}

std::string page_bootstrap_script(std::string_view version, const url::Url& portal_url) {
    nlohmann::ordered_json marker;
    marker["platform"] = std::string(kDesktopPlatform);
    marker["version"] = std::string(version);

    std::string script;
    script.reserve(kTemplateHead.size() + kTemplateMiddle.size() + kTemplateTail.size() + 128);
    script += kTemplateHead;
    script += json_text(marker);
    script += kTemplateMiddle;
    script += json_text(home_host(portal_url));
    script += kTemplateTail;
    return script;
}

}  // namespace keluna
