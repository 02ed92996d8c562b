// The link-opening facility's page script (page world, top frame, document start). It is
// applied to the protocols it handles (the program's table of schemes). A click that would
// open a link in a new window (target "_blank", or Control or Shift held) becomes the page's
// request for a new window, which the shell decides on as on any other: the external opener
// hands web addresses to the browser and mail and phone links to their handlers, with the
// checks that road has. Links of the portal's own host in the window are left alone; links of
// other hosts were already sent this way by the page bootstrap script.
(protocols) => {
  "use strict";
  // An anchor's href and target are strings in HTML and animated strings in SVG.
  const text = (value) => {
    if (typeof value === "string") {
      return value;
    }
    return value !== null && typeof value === "object" && typeof value.baseVal === "string"
      ? value.baseVal
      : "";
  };
  const open = window.open;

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
    if (!protocols.includes(url.protocol)) {
      return;
    }
    event.preventDefault();
    // The page's own window.open may have been replaced; the one taken at document start is
    // the engine's.
    open.call(window, url.href, "_blank", "noopener");
  }, false);
}
