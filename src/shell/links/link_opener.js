// The link-opening facility's page script (page world, top frame, document start): a click
// that would open a link in a new window hands the link to the shell instead.
(() => {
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
