// The bridge's own script: runs in the bridge's script world (top frame, document start). It
// takes the entry point's requests from the DOM, posts them to the shell with the document's
// URL, and hands the answers and event deliveries back to the page. It defines
// __kelunaBridgeDeliver(document, detail) in its world, which the shell calls to deliver an
// event.
//
// The page and the bridge's world meet only in the document: the page's requests, the shell's
// answers and its event deliveries are CustomEvents on `document` whose detail is text (a
// string, so it crosses between the worlds as it is).
//
//   "keluna-bridge-request"  page → bridge   "<id>\n<arguments as JSON text, or nothing>\n<name>"
//   "keluna-bridge-answer"   bridge → page   {"id", "ok": true, "value"}
//                                            or {"id", "ok": false, "error"}, as JSON text
//   "keluna-bridge-event"    bridge → page   {"listener", "event", "payload"}, as JSON text
//
// What the page wrote follows the id whole in the message to the shell, after what only this
// world knows: "<document>\n<location.href>\n<arguments>\n<name>". A document's address never
// holds a line feed (the URL serialiser escapes or drops it), so nothing the page writes can
// reach the lines before its own; the shell reads and checks the rest.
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

  // One answer event, dispatched again for every answer: making an event for each (with its
  // wrapper in the page's world) cost about as much again as dispatching it. A fresh one where
  // that one cannot be dispatched (a page's script that kept it is dispatching it).
  const answerEvent = new CustomEvent("keluna-bridge-answer");
  const answerText = (detail) => {
    try {
      answerEvent.initCustomEvent("keluna-bridge-answer", false, false, detail);
      doc.dispatchEvent(answerEvent);
    } catch {
      doc.dispatchEvent(new CustomEvent("keluna-bridge-answer", { detail }));
    }
  };
  const refuse = (id, error) => answerText(JSON.stringify({ id, ok: false, error }));
  const reason = (error) =>
    String(error !== null && typeof error === "object" && "message" in error ? error.message : error);

  doc.addEventListener("keluna-bridge-request", (event) => {
    const detail = event.detail;
    if (typeof detail !== "string") {
      return;
    }
    const end = detail.indexOf("\n");
    const id = end > 0 ? Number(detail.slice(0, end)) : NaN;
    if (!Number.isSafeInteger(id)) {
      return;
    }
    channel.postMessage(`${token}\n${location.href}\n${detail.slice(end + 1)}`).then(
      (reply) => {
        // The shell answers JSON text, which goes to the page as the answer's value unread.
        if (typeof reply !== "string") {
          refuse(id, "the shell's answer could not be read");
          return;
        }
        answerText(`{"id":${id},"ok":true,"value":${reply}}`);
      },
      (error) => refuse(id, reason(error)));
  });

  Object.defineProperty(globalThis, "__kelunaBridgeDeliver", {
    value: (to, detail) => {
      if (to === token) {
        doc.dispatchEvent(new CustomEvent("keluna-bridge-event", { detail }));
      }
    },
  });
})();
