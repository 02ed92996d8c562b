// The bridge's own script: runs in the bridge's script world (top frame, document start),
// where no script of the page's reaches. It names the document to the shell with a token that
// only the top frame's page can learn, hands the token to the entry point, and hands the
// shell's event deliveries to the page. It defines __kelunaBridgeDeliver(document, detail) in
// its world, which the shell calls to deliver an event.
//
// The page's requests go straight to the shell (page_entry.js), each with the token: the
// shell answers only those that carry the token of the document it shows. A frame inside the
// page, which can post to the shell's handler too, never learns the token: it reaches the
// page's document only where it is of the page's origin, and then it could call the entry
// point as well.
//
// The page and the bridge's world meet only in the document: CustomEvents on `document` whose
// detail is text (a string, so it crosses between the worlds as it is).
//
//   "keluna-bridge-hello"     page → bridge   asks for the token (the entry point may run first)
//   "keluna-bridge-document"  bridge → page   the token
//   "keluna-bridge-event"     bridge → page   {"listener", "event", "payload"}, as JSON text
(() => {
  "use strict";
  const handlers = globalThis.webkit && globalThis.webkit.messageHandlers;
  const channel = handlers ? handlers.kelunaBridgeDocument : undefined;
  if (channel === undefined) {
    return;
  }
  const doc = document;
  // Names this document for the shell, so that requests of another document, and deliveries
  // meant for an earlier document of the same view, are dropped.
  const token = (() => {
    const bytes = new Uint8Array(16);
    crypto.getRandomValues(bytes);
    return Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
  })();

  // The token and the document's address, on which the shell judges the document's requests:
  // the shell hears of them before the page can ask anything (its messages come in order), and
  // again when the document is shown from the back-forward cache after another one.
  const announce = () => channel.postMessage(`${token}\n${location.href}`);
  announce();
  addEventListener("pageshow", (event) => {
    if (event.persisted) {
      announce();
    }
  });

  const handOver = () =>
    doc.dispatchEvent(new CustomEvent("keluna-bridge-document", { detail: token }));
  doc.addEventListener("keluna-bridge-hello", handOver);
  handOver();

  Object.defineProperty(globalThis, "__kelunaBridgeDeliver", {
    value: (to, detail) => {
      if (to === token) {
        doc.dispatchEvent(new CustomEvent("keluna-bridge-event", { detail }));
      }
    },
  });
})();
