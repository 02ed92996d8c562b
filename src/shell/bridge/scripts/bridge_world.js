// The bridge's own script: runs in the bridge's script world (top frame, document start). It
// takes the entry point's requests from the DOM, posts them to the shell with the document's
// URL, and hands the answers and event deliveries back to the page. It defines
// __kelunaBridgeDeliver(document, detail) in its world, which the shell calls to deliver an
// event.
//
// The page and the bridge's world meet only in the document: the page's requests, the shell's
// answers and its event deliveries are CustomEvents on `document` whose detail is JSON text (a
// string, so it crosses between the worlds as it is).
//
//   "keluna-bridge-request"  page → bridge   {"id", "name", "args"}
//   "keluna-bridge-answer"   bridge → page   {"id", "ok": true, "value"}
//                                            or {"id", "ok": false, "error"}
//   "keluna-bridge-event"    bridge → page   {"listener", "event", "payload"}
(() => {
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
