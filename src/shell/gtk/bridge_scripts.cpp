#include "shell/gtk/bridge_scripts.hpp"

namespace keluna::shell::gtk {
namespace {

// The page and the bridge's world meet only in the document: the page's requests, the shell's
// answers and its event deliveries are CustomEvents on `document` whose detail is JSON text (a
// string, so it crosses between the worlds as it is).
//
//   "keluna-bridge-request"  page → bridge   {"id", "name", "args"}
//   "keluna-bridge-answer"   bridge → page   {"id", "ok": true, "value"}
//                                            or {"id", "ok": false, "error"}
//   "keluna-bridge-event"    bridge → page   {"listener", "event", "payload"}

constexpr std::string_view kBridgeWorldScript = R"js((() => {
  "use strict";
  const handlers = globalThis.webkit && globalThis.webkit.messageHandlers;
  const channel = handlers ? handlers.kelunaBridge : undefined;
  if (channel === undefined) {
    return;
  }
  const doc = document;
  // Names this document for the shell, so that deliveries meant for an earlier document of
  // the same view are dropped here.
  const token = (() => {
    const bytes = new Uint8Array(16);
    crypto.getRandomValues(bytes);
    return Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
  })();
  const answer = (reply) => {
    doc.dispatchEvent(new CustomEvent("keluna-bridge-answer", { detail: JSON.stringify(reply) }));
  };
  const reason = (error) =>
    String(error !== null && typeof error === "object" && "message" in error ? error.message : error);

  doc.addEventListener("keluna-bridge-request", (event) => {
    if (typeof event.detail !== "string") {
      return;
    }
    let request;
    try {
      request = JSON.parse(event.detail);
    } catch {
      return;
    }
    if (request === null || typeof request !== "object" || !Number.isSafeInteger(request.id)) {
      return;
    }
    const id = request.id;
    const message = JSON.stringify({
      name: request.name,
      args: request.args,
      url: location.href,
      document: token,
    });
    channel.postMessage(message).then(
      (reply) => {
        let value;
        try {
          value = JSON.parse(reply);
        } catch {
          answer({ id, ok: false, error: "the shell's answer could not be read" });
          return;
        }
        answer({ id, ok: true, value });
      },
      (error) => answer({ id, ok: false, error: reason(error) }));
  });

  Object.defineProperty(globalThis, "__kelunaBridgeDeliver", {
    value: (to, detail) => {
      if (to === token) {
        doc.dispatchEvent(new CustomEvent("keluna-bridge-event", { detail }));
      }
    },
  });
})();
)js";

constexpr std::string_view kPageEntryScript = R"js((() => {
  "use strict";
  const doc = document;
  const addListener = EventTarget.prototype.addEventListener;
  const dispatch = EventTarget.prototype.dispatchEvent;
  const Custom = CustomEvent;
  const parse = JSON.parse;
  const stringify = JSON.stringify;
  const PromiseType = Promise;
  const ErrorType = Error;
  const TypeErrorType = TypeError;
  const assign = Object.assign;
  const isArray = Array.isArray;
  const dictionary = (entries) => assign(Object.create(null), entries);

  // Requests that register a listener: their "handler" stays in the page.
  const registers = dictionary({ "events.listen": true, "application.add_listener": true });
  // Requests that end a listener by its "id".
  const releases = dictionary({
    "events.unlisten": true,
    "application.remove_listener": true,
    "resources.release": true,
  });

  const pending = dictionary({});
  const handlers = dictionary({});
  let nextId = 1;

  const readDetail = (event) => {
    if (typeof event.detail !== "string") {
      return undefined;
    }
    try {
      const value = parse(event.detail);
      return value !== null && typeof value === "object" ? value : undefined;
    } catch {
      return undefined;
    }
  };

  addListener.call(doc, "keluna-bridge-answer", (event) => {
    const answer = readDetail(event);
    const call = answer === undefined ? undefined : pending[answer.id];
    if (call === undefined) {
      return;
    }
    delete pending[answer.id];
    if (answer.ok !== true) {
      call.reject(new ErrorType(String(answer.error)));
      return;
    }
    if (call.handler !== undefined) {
      handlers[answer.value] = call.handler;
    }
    if (call.releases !== undefined) {
      delete handlers[call.releases];
    }
    call.resolve(answer.value);
  });

  addListener.call(doc, "keluna-bridge-event", (event) => {
    const delivery = readDetail(event);
    const handler = delivery === undefined ? undefined : handlers[delivery.listener];
    if (typeof handler !== "function") {
      return;
    }
    try {
      handler({ event: delivery.event, id: delivery.listener, payload: delivery.payload });
    } catch (error) {
      queueMicrotask(() => {
        throw error;
      });
    }
  });

  const invoke = (name, args) =>
    new PromiseType((resolve, reject) => {
      if (typeof name !== "string") {
        reject(new TypeErrorType("the request name must be a string"));
        return;
      }
      let sent = args === undefined || args === null ? {} : args;
      if (typeof sent !== "object" || isArray(sent)) {
        reject(new TypeErrorType(`request "${name}": the arguments must be an object`));
        return;
      }
      let handler;
      if (registers[name] === true) {
        handler = sent.handler;
        if (typeof handler !== "function") {
          reject(new TypeErrorType(`request "${name}" needs a handler function`));
          return;
        }
        sent = assign({}, sent);
        delete sent.handler;
      }
      let detail;
      const id = nextId++;
      try {
        detail = stringify({ id, name, args: sent });
      } catch (error) {
        reject(new TypeErrorType(`request "${name}": the arguments are not JSON: ${error}`));
        return;
      }
      pending[id] = {
        resolve,
        reject,
        handler,
        releases: releases[name] === true ? sent.id : undefined,
      };
      dispatch.call(doc, new Custom("keluna-bridge-request", { detail }));
    });

  Object.defineProperty(window, "__KELUNA_INVOKE__", {
    value: invoke,
    enumerable: false,
    writable: false,
    configurable: false,
  });
})();
)js";

constexpr std::string_view kLinkOpenerScript = R"js((() => {
  "use strict";
  const opened = ["http:", "https:", "mailto:", "tel:"];
  // An anchor's href and target are strings in HTML and animated strings in SVG.
  const text = (value) => {
    if (typeof value === "string") {
      return value;
    }
    return value !== null && typeof value === "object" && typeof value.baseVal === "string"
      ? value.baseVal
      : "";
  };

  window.addEventListener("click", (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) {
      return;
    }
    const anchor = event.composedPath().find(
      (node) => typeof node.nodeName === "string" && node.nodeName.toUpperCase() === "A");
    if (anchor === undefined) {
      return;
    }
    const href = text(anchor.href);
    if (href === "") {
      return;
    }
    if (text(anchor.target) !== "_blank" && !event.ctrlKey && !event.shiftKey) {
      return;
    }
    let url;
    try {
      url = new URL(href, document.baseURI);
    } catch {
      return;
    }
    if (!opened.includes(url.protocol)) {
      return;
    }
    event.preventDefault();
    const invoke = window.__KELUNA_INVOKE__;
    if (typeof invoke === "function") {
      invoke("links.open_url", { url: url.href }).catch(() => {});
    }
  }, false);
})();
)js";

}  // namespace

std::string_view bridge_world_script() noexcept {
    return kBridgeWorldScript;
}
std::string_view page_entry_script() noexcept {
    return kPageEntryScript;
}
std::string_view link_opener_script() noexcept {
    return kLinkOpenerScript;
}

}  // namespace keluna::shell::gtk
